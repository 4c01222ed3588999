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

Then, on the 8160-mark page over a map picture, what a user feels: a
scripted drag and a turning wheel (through the DevTools protocol, as real
input), each for about a second, and key presses. The page's own script
time in each frame is timed from inside (every listener, animation frame
and timer of the page wrapped by a script the browser runs before the
page's), with the time between frames and the time from a key press to the
next frame; medians and 95th percentiles are printed. The whole drawing
once a gesture rests is reported apart.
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

from page_timing import INSTRUMENT, percentile, picture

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


def gestures(driver, html):
    """Script time per frame, frame times and key-to-frame times while a user pans, zooms and keys."""
    driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {"source": INSTRUMENT})
    driver.get("file://" + html)
    WebDriverWait(driver, 120).until(lambda d: d.execute_script("return document.documentElement.dataset.ready === '1'"))
    driver.execute_script("document.getElementById('plot').scrollIntoView()")
    box = driver.execute_script("const r = document.getElementById('plot').getBoundingClientRect(); return [r.left, r.top, r.width, r.height];")
    cx, cy = box[0] + box[2] / 2, box[1] + box[3] / 2
    mouse = lambda kind, x, y, **more: driver.execute_cdp_cmd("Input.dispatchMouseEvent", dict(type=kind, x=x, y=y, **more))
    results = {}
    for what in ("panning", "zooming"):
        time.sleep(0.5)
        driver.execute_script("window.qrlfsBench.reset()")
        if what == "panning":
            mouse("mousePressed", cx, cy, button="left", clickCount=1)
            for k in range(60):
                mouse("mouseMoved", cx + 4 * k, cy + 2 * k, button="left", buttons=1)
                time.sleep(0.016)
            mouse("mouseReleased", cx + 240, cy + 120, button="left", clickCount=1)
        else:
            for k in range(60):
                mouse("mouseWheel", cx, cy, deltaX=0, deltaY=-40 if k < 30 else 40)
                time.sleep(0.016)
        during = driver.execute_script("return window.qrlfsBench.frames.slice()")
        time.sleep(0.4)  # the gesture rests: the whole is drawn once
        after = driver.execute_script("return window.qrlfsBench.frames.slice(arguments[0])", len(during))
        results[what] = ([f[1] for f in during[1:]], [b[0] - a[0] for a, b in zip(during, during[1:])],
                         max((f[1] for f in after), default=0))
    driver.execute_script("document.getElementById('plot').focus(); window.qrlfsBench.reset()")
    for key in ["+", "-", "ArrowRight", "ArrowLeft", "n", "n", "p"] * 3:
        driver.execute_cdp_cmd("Input.dispatchKeyEvent", {"type": "keyDown", "key": key, "text": key if len(key) == 1 else ""})
        driver.execute_cdp_cmd("Input.dispatchKeyEvent", {"type": "keyUp", "key": key})
        time.sleep(0.05)
    results["keys"] = driver.execute_script("return window.qrlfsBench.keys.slice()")
    return results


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
        pictured = os.path.join(work, "pictured.html")
        subprocess.run([os.path.join(BUILD, "qrlfs-dump"), "--format", "html", "-o", pictured, "--background",
                        picture(work), "--background-at", "-10000,0", "--background-scale", "10",
                        os.path.join(work, "largest.ini.qrl")], check=True)
        felt = gestures(driver, pictured)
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
    for what in ("panning", "zooming"):
        script, frames, rest = felt[what]
        print("8160 marks over a picture, %s: the page's script %.2f ms a frame (p95 %.2f, most %.2f) over %d frames; "
              "frames %.1f ms apart (p95 %.1f, most %.1f); the whole drawn once at rest in %.1f ms"
              % (what, statistics.median(script), percentile(script, 95), max(script), len(script),
                 statistics.median(frames), percentile(frames, 95), max(frames), rest))
    keys = felt["keys"]
    print("a key press to the next frame: %.1f ms (p95 %.1f) over %d presses"
          % (statistics.median(keys), percentile(keys, 95), len(keys)))
    shutil.rmtree(work, ignore_errors=True)


main()
