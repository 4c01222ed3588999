#!/usr/bin/python3
"""How long the map page takes to be ready, against the bundled example's and
against the browser's bare intake of the same bytes.

    html_page_bench.py BUILD_DIR EXAMPLE_INI [RUNS] [words|sentence]

Makes the 12-mark example's page and an 8160-mark page with realistic texts
(names, telephone numbers, info texts of 100 to 190 bytes of words drawn at
random, so the page's data compresses as real texts do; "sentence" takes
each info text from the start of one sentence instead, as texts copied from
mark to mark are), then loads them
alternately in one headless Chromium session through WebDriver, RUNS times
each (default 9). A page's time is its "qrlfs-ready" performance mark:
milliseconds from navigation start until the browser has drawn the frame
showing the plot, its labels and the table, with the search responding. Prints each page's median and spread and the
paired ratios, large over small. The bare page is the 8160-mark page with
its script replaced by one that only marks the first frame: the floor the
browser sets for taking in those bytes. Shared machines are noisy: the
ratio of runs made side by side is the figure to read.
"""
import os
import random
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.support.ui import WebDriverWait

BUILD, EXAMPLE = sys.argv[1:3]
RUNS = int(sys.argv[3]) if len(sys.argv) > 3 else 9
TEXTS = sys.argv[4] if len(sys.argv) > 4 else "words"


def page(work, name, text):
    ini = os.path.join(work, name + ".ini")
    with open(ini, "w", newline="\r\n", encoding="utf-8") as f:
        f.write(text)
    subprocess.run([os.path.join(BUILD, "qrlfs"), "-q", ini], check=True)
    html = os.path.join(work, name + ".html")
    subprocess.run([os.path.join(BUILD, "qrlfs-dump"), "--format", "html", "-o", html, ini + ".qrl"], check=True)
    return html


def largest():
    """8160 marks with texts as varied as real ones: words drawn at random (seeded),
    so that the page's data compresses as real texts do, not as one sentence repeated."""
    rng = random.Random(8160)
    words = ("open daily closed on mondays ask at the yard entrance parking behind barn bicycles welcome "
             "cash only market stall fresh eggs honey cheese apples cider bread farm shop guided tours "
             "by appointment groups of ten ring the bell at gate two dogs on a lead please no entry "
             "after dark toilets cafe playground picnic tables view over the valley footpath to the "
             "river mill pond ducks geese orchard vineyard tasting room bakery butcher smokehouse "
             "herbs flowers plants nursery garden centre summer winter spring autumn hours vary call "
             "first Mühle Straße Ärztehaus café crêpes 9:00-18:00 10:00-14:00 Sat Sun holidays").split()
    streets = ("Mühlenweg", "Dorfstraße", "Am Anger", "Kirchgasse", "Feldweg", "Lindenallee", "Hauptstraße")
    text = "[MapInfo]\nMAP_NAME=Largest\nB=1\nGeoMark=1\n"
    for i in range(8160):
        length, info = 100 + rng.randrange(91), ""
        while len(info.encode()) < length:
            info += rng.choice(words) + " "
        info = info.encode()[:length].decode(errors="ignore").strip()
        if TEXTS == "sentence":
            info = ("Open Mon-Fri 9:00-18:00, Sat 10:00-14:00. Ask at the yard entrance; parking behind "
                    "the barn, bicycles welcome, cash only at the market stall. ")[:100 + i % 91]
        name = "%s %s %d" % (rng.choice(("Hof", "Laden", "Café", "Praxis", "Werkstatt")), rng.choice(streets), i + 1)
        text += ("[GeoMark%d]\nX=%d\nY=%d\nName=%s\nInfo=%s\nTel=+49 %d %07d\n"
                 % (i, rng.randrange(-10000, 10000), rng.randrange(0, 15000), name, info,
                    rng.randrange(30, 9999), rng.randrange(10 ** 7)))
    return text


def bare(work, html):
    """The page with its script emptied: the same data, ready at the first frame."""
    text = open(html, encoding="utf-8").read()
    start = text.rindex("<script>")
    end = text.index("</script>", start)
    text = (text[:start] + "<script>requestAnimationFrame(() => setTimeout(() => {"
            "document.documentElement.setAttribute('data-ready', '1'); performance.mark('qrlfs-ready'); }));"
            + text[end:])
    path = os.path.join(work, "bare.html")
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)
    return path


def ready_ms(driver, html):
    """(the page's own time to ready, the time a WebDriver client waits for it), in ms."""
    started = time.monotonic()
    driver.get("file://" + html)
    WebDriverWait(driver, 120, poll_frequency=0.01).until(
        lambda d: d.execute_script("return document.documentElement.dataset.ready === '1'"))
    waited = (time.monotonic() - started) * 1000
    return driver.execute_script("return performance.getEntriesByName('qrlfs-ready')[0].startTime"), waited


def main():
    work = tempfile.mkdtemp(prefix="qrlfs-page-bench-")
    options = webdriver.ChromeOptions()
    options.binary_location = shutil.which("chromium") or "/usr/bin/chromium"
    for argument in ("--headless=new", "--no-sandbox", "--disable-gpu", "--window-size=1200,1100"):
        options.add_argument(argument)
    driver = webdriver.Chrome(service=Service(shutil.which("chromedriver") or "/usr/bin/chromedriver"),
                              options=options)
    try:
        small = page(work, "example", open(EXAMPLE, encoding="utf-8").read())
        large = page(work, "largest", largest())
        empty = bare(work, large)
        ready_ms(driver, small), ready_ms(driver, large), ready_ms(driver, empty)  # warm the browser up
        pairs, floors = [], []
        for _ in range(RUNS):
            pairs.append((ready_ms(driver, small), ready_ms(driver, large)))
            floors.append(ready_ms(driver, empty)[0])
    finally:
        driver.quit()
    print("12 marks: %d bytes, 8160 marks: %d bytes" % (os.path.getsize(small), os.path.getsize(large)))
    for k, what in ((0, "from navigation start to the ready mark"), (1, "as a WebDriver client waits (get, then ready)")):
        smalls, larges = [p[0][k] for p in pairs], [p[1][k] for p in pairs]
        ratios = sorted(l / s for s, l in ((p[0][k], p[1][k]) for p in pairs))
        print("%s, ms: 12 marks %.0f [%.0f..%.0f], 8160 marks %.0f [%.0f..%.0f], ratio %.2f [%.2f..%.2f] over %d pairs"
              % (what, statistics.median(smalls), min(smalls), max(smalls), statistics.median(larges),
                 min(larges), max(larges), statistics.median(ratios), ratios[0], ratios[-1], RUNS))
    over = sorted(p[1][0] / f for p, f in zip(pairs, floors))
    print("8160 marks against the bare intake of the same bytes: %.0f ms, ratio %.2f [%.2f..%.2f] over %d pairs"
          % (statistics.median(floors), statistics.median(over), over[0], over[-1], RUNS))
    shutil.rmtree(work, ignore_errors=True)


main()
