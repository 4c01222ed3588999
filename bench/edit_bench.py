#!/usr/bin/python3
"""What editing the largest map costs in qrlfs-edit: a drag's frames, and a save
against the converter's own time for that map.

    edit_bench.py BUILD_DIR [RUNS]

Makes a map of 8160 marks over a 2000 x 1500 picture and opens it in the
workbench in headless Chromium. A mark is dragged for about a second through
the DevTools protocol (as real input), RUNS times (default 5): the page's own
script time in each frame is timed from inside (page_timing.py), with the
time between frames; medians and 95th percentiles are printed. Then the
save (the description and the mark file, through the server, as the page
asks for it) RUNS times against qrlfs converting the saved description to a
mark file, each timed as its caller waits for it; the medians and their
ratio are printed.
"""
import http.client
import json
import os
import random
import statistics
import subprocess
import sys
import tempfile
import time

from selenium.webdriver.support.ui import WebDriverWait

from page_timing import INSTRUMENT, percentile, picture

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests"))
from browser_support import Browser_Check  # noqa: E402

BUILD = os.path.abspath(sys.argv[1])
RUNS = int(sys.argv[2]) if len(sys.argv) > 2 else 5


def largest(path):
    rng = random.Random(8160)
    lines = ["[MapInfo]", "MAP_NAME=Bench", "B=1", "GeoMark=1"]
    for i in range(8160):
        lines += ["[GeoMark%d]" % i, "X=%d" % rng.randrange(2000), "Y=%d" % rng.randrange(1500),
                  "Name=Mark %d" % i, "Info=" + " ".join(rng.choice(["harbour", "inn", "church", "museum", "pier"])
                                                          for _ in range(20))[:150], "Tel=+44 1632 960 %03d" % (i % 1000)]
    with open(path, "w", newline="\r\n") as out:
        out.write("\n".join(lines) + "\n")


def drag_frames(driver):
    """Script time per frame and frame times while a mark is dragged."""
    mouse = lambda kind, x, y, **more: driver.execute_cdp_cmd("Input.dispatchMouseEvent", dict(type=kind, x=x, y=y, **more))
    spent, between = [], []
    for run in range(RUNS):
        at = driver.execute_script("return window.qrlfs.dot(arguments[0]);", 100 + run)
        time.sleep(0.3)
        driver.execute_script("window.qrlfsBench.reset()")
        mouse("mousePressed", at["x"], at["y"], button="left", clickCount=1)
        for k in range(60):
            mouse("mouseMoved", at["x"] + k, at["y"] + k / 2, button="left", buttons=1)
            time.sleep(0.016)
        mouse("mouseReleased", at["x"] + 60, at["y"] + 30, button="left", clickCount=1)
        frames = driver.execute_script("return window.qrlfsBench.frames.slice()")
        driver.execute_async_script("window.qrlfs.idle().then(arguments[arguments.length - 1]);")
        spent += [f[1] for f in frames[1:]]
        between += [b[0] - a[0] for a, b in zip(frames, frames[1:])]
    return spent, between


def saves(work, port, token):
    """The save's time as its caller waits for it, RUNS times, and the converter's on the saved map."""
    saving, converting = [], []
    for _ in range(RUNS):
        connection = http.client.HTTPConnection("127.0.0.1", port)
        connection.request("GET", "/api/state", headers={"X-Qrlfs-Token": token})
        version = json.loads(connection.getresponse().read())["version"]
        body = json.dumps({"version": version, "overwrite": True})
        started = time.perf_counter()
        connection.request("POST", "/api/save", body, {"X-Qrlfs-Token": token, "Content-Type": "application/json",
                                                       "Origin": "http://127.0.0.1:%d" % port})
        answer = json.loads(connection.getresponse().read())
        saving.append(time.perf_counter() - started)
        assert answer["written"], answer
        connection.close()
        started = time.perf_counter()
        subprocess.run([os.path.join(BUILD, "qrlfs"), "-q", "big.ini", "-o", "converted.qrl"], cwd=work, check=True,
                       stderr=subprocess.DEVNULL)
        converting.append(time.perf_counter() - started)
    return saving, converting


def main():
    with tempfile.TemporaryDirectory() as work:
        largest(os.path.join(work, "big.ini"))
        land = picture(work)
        process = subprocess.Popen([os.path.join(BUILD, "qrlfs-edit"), "--no-open", "--picture", land, "-o", "big.qrl",
                                    "big.ini"], cwd=work, stdout=subprocess.PIPE, text=True)
        url = process.stdout.readline().split()[1]
        port, token = int(url.split(":")[2].split("/")[0]), url.split("#")[1]
        driver = Browser_Check.browser(1400, 1000)
        try:
            driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {"source": INSTRUMENT})
            started = time.perf_counter()
            driver.get(url)
            WebDriverWait(driver, 120).until(lambda d: d.execute_script("return document.documentElement.dataset.ready"))
            print("8160 marks ready after %.0f ms" % ((time.perf_counter() - started) * 1000))
            spent, between = drag_frames(driver)
        finally:
            driver.quit()
        print("a drag of a mark: the page's script %.2f ms a frame (95th percentile %.2f ms), frames %.1f ms apart "
              "(95th percentile %.1f ms), %d frames" % (statistics.median(spent), percentile(spent, 95),
                                                       statistics.median(between), percentile(between, 95), len(spent)))
        saving, converting = saves(work, port, token)
        process.terminate()
        process.wait()
        print("saving the map: %.1f ms; qrlfs converting it: %.1f ms; ratio %.2f (medians of %d)"
              % (statistics.median(saving) * 1000, statistics.median(converting) * 1000,
                 statistics.median(saving) / statistics.median(converting), RUNS))


main()
