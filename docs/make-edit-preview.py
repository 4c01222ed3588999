#!/usr/bin/python3
"""Makes docs/edit-preview.png, the workbench in the README: the town's
waypoints on its plan in qrlfs-edit with the plan's control points (one of
them clicked 60 pixels off, so that its arrow shows where the others put
it), one mark selected and its name being typed past its budget, as
headless Chromium draws it.

    docs/make-edit-preview.py [BUILD_DIR]
"""
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests"))
from browser_support import Browser_Check  # noqa: E402
from selenium.webdriver.common.by import By  # noqa: E402
from selenium.webdriver.common.keys import Keys  # noqa: E402
from selenium.webdriver.support.ui import WebDriverWait  # noqa: E402

root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "build"))
examples = os.path.join(root, "examples", "geo")
with tempfile.TemporaryDirectory() as work:
    subprocess.run([os.path.join(build, "qrlfs-import"), "--control", os.path.join(examples, "control.csv"),
                    "--map-name", "Altstadt", "-o", "altstadt.ini", os.path.join(examples, "altstadt.gpx")],
                   cwd=work, check=True, capture_output=True)
    rows = open(os.path.join(examples, "control.csv")).read().split()
    x, rest = rows[2].split(",", 1)
    rows[2] = "%d,%s" % (int(x) + 60, rest)
    with open(os.path.join(work, "altstadt.control.csv"), "w") as out:
        out.write("\r\n".join(rows) + "\r\n")
    process = subprocess.Popen([os.path.join(build, "qrlfs-edit"), "--no-open", "--picture",
                                os.path.join(examples, "plan.png"), "altstadt.ini"],
                               cwd=work, stdout=subprocess.PIPE, text=True)
    url = process.stdout.readline().split()[1]
    driver = Browser_Check.browser(1100, 1000)
    driver.get(url)
    WebDriverWait(driver, 20).until(lambda d: d.execute_script("return document.documentElement.dataset.ready"))
    driver.find_element(By.ID, "map").send_keys("n", "n", "n")
    name = driver.find_element(By.ID, "field-0")
    name.send_keys(Keys.END, " am Platz, Eingang Hof")
    driver.execute_script("window.scrollTo(0, 0);")
    driver.save_screenshot(os.path.join(root, "docs", "edit-preview.png"))
    driver.quit()
    process.terminate()
    process.wait()
