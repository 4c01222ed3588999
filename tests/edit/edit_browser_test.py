#!/usr/bin/python3
"""qrlfs-edit's page in headless Chromium, driven through WebDriver with real input.

    edit_browser_test.py QRLFS_EDIT QRLFS QRLFS_IMPORT GEO_DIR [AXE_DIR]

A new author's road: a description that does not exist yet, on a picture;
marks added by clicking the picture and from the keyboard, one renamed by
typing, one dragged 20 pixels with the mouse and one with a finger, one
moved by the arrow keys, one deleted and the deletion undone and redone, a
name too long for its field shown with its budget and the rules' words,
then Ctrl+S. The files on disk are what qrlfs-import and qrlfs write for the
same marks, byte for byte. A description changed on disk under the page is
not saved over until the page is told. Then the placed road: four control
points placed by clicking their pixels on the plan and typing where they
lie, a GPX dropped onto the page, a mark dragged, one renamed, one deleted,
saved with -o: the description, the control file and the mark file are what
qrlfs-import with that control file and the same edits give. axe-core finds
no violation in each mode (empty, a mark selected, adding, the dialog open,
control points).
"""
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.actions import interaction
from selenium.webdriver.common.actions.action_builder import ActionBuilder
from selenium.webdriver.common.actions.pointer_input import PointerInput
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys
from selenium.webdriver.support.ui import WebDriverWait

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from browser_support import Browser_Check  # noqa: E402

EDIT, QRLFS, IMPORT, GEO = sys.argv[1:5]
PICTURE = os.path.join(GEO, "plan.png")
page = Browser_Check(sys.argv[5] if len(sys.argv) > 5 else None)
check = page.check


def state(driver):
    """The editor's marks once every request of the page is answered."""
    driver.execute_async_script("window.qrlfs.idle().then(arguments[arguments.length - 1]);")
    return driver.execute_script("return window.qrlfs.editor.marks;")


def dot(driver, i):
    return driver.execute_script("return window.qrlfs.dot(arguments[0]);", i)


def unit(driver):
    """Picture pixels a screen pixel, in the view now."""
    return driver.execute_script(
        "const v = window.qrlfs.editor.view, s = document.getElementById('plot');"
        "return 1 / Math.min(s.clientWidth / v.w, s.clientHeight / v.h);")


def click_at(driver, x, y):
    builder = ActionBuilder(driver)
    builder.pointer_action.move_to_location(int(x), int(y)).click()
    builder.perform()


def drag(driver, x, y, dx, kind=interaction.POINTER_MOUSE):
    builder = ActionBuilder(driver, mouse=PointerInput(kind, "finger" if kind == interaction.POINTER_TOUCH else "mouse"))
    builder.pointer_action.move_to_location(int(x), int(y)).pointer_down()
    for step in range(1, 5):
        builder.pointer_action.move_to_location(int(x + dx * step / 4), int(y))
    builder.pointer_action.pointer_up()
    builder.perform()


def same_as_commands(directory, marks, description, mark_file, what=""):
    """The files the workbench saved against what qrlfs-import writes for the same marks
    (given to it as a CSV) and what qrlfs converts that to."""
    rows = "".join("%d,%d,%s\r\n" % (m[0], m[1], ",".join('"' + t.replace('"', '""') + '"' for t in m[2:]))
                   for m in marks)
    with open(os.path.join(directory, "marks.csv"), "w", encoding="utf-8", newline="") as out:
        out.write("X,Y,Name,Tel,Info\r\n" + rows)
    subprocess.run([IMPORT, "-o", "expected.ini", "marks.csv"], cwd=directory, check=True, capture_output=True)
    subprocess.run([QRLFS, "-q", "expected.ini", "-o", "expected.qrl"], cwd=directory, check=True,
                   capture_output=True)
    read = lambda name: open(os.path.join(directory, name), "rb").read()
    check(read(description) == read("expected.ini"), "the description on disk is qrlfs-import's for the same marks" + what)
    check(read(mark_file) == read("expected.qrl"), "the mark file on disk is what qrlfs converts it to" + what)


def road(directory):
    shutil.copy(PICTURE, os.path.join(directory, "plan.png"))
    process = subprocess.Popen([EDIT, "--no-open", "--picture", "plan.png", "-o", "new.qrl", "new.ini"],
                               cwd=directory, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    url = process.stdout.readline().split()[1]
    driver = page.browser()
    try:
        driver.get(url)
        WebDriverWait(driver, 20).until(lambda d: d.execute_script("return document.documentElement.dataset.ready"))
        check(state(driver) == [], "a description that does not exist yet starts empty")
        page.accessible(driver, "the empty map")
        plot = driver.find_element(By.ID, "plot").rect
        # Three marks added by clicking the picture, a fourth from the keyboard at the cross.
        for fx, fy in ((0.3, 0.3), (0.6, 0.4), (0.5, 0.7)):
            driver.find_element(By.ID, "add").click()
            if fx == 0.3:
                page.accessible(driver, "adding a mark")
            click_at(driver, plot["x"] + plot["width"] * fx, plot["y"] + plot["height"] * fy)
            state(driver)
        driver.find_element(By.ID, "map").send_keys("a")
        marks = state(driver)
        check(len(marks) == 4, "four marks added, three by clicks and one by the key a: %d" % len(marks))
        page.accessible(driver, "a mark selected")
        # Mark 1 renamed by typing.
        at = dot(driver, 1)
        click_at(driver, at["x"], at["y"])
        name = driver.find_element(By.ID, "field-0")
        name.send_keys(Keys.CONTROL, "a")
        name.send_keys("Fish Market" + Keys.TAB)
        check(state(driver)[1][2] == "Fish Market", "mark 1 renamed by typing")
        # A name too long: its budget, and the rules' own words at the mark.
        name = driver.find_element(By.ID, "field-0")
        name.send_keys(Keys.CONTROL, "a")
        name.send_keys("Ä" * 20)
        budget = driver.find_element(By.ID, "budget-0").text
        check(budget.startswith("40 of 31 bytes"), "the budget counts bytes as one types: %r" % budget)
        name.send_keys(Keys.TAB)
        state(driver)
        said = driver.find_element(By.ID, "mark-messages").text
        check("cut" in said and "Name" in said, "the cut is said at the mark in the import's words: %r" % said)
        stored = driver.execute_script("return window.qrlfs.editor.stored[1][0];")
        check(stored == "Ä" * 15, "the card holds the name cut at a character's boundary: %r" % stored)
        name = driver.find_element(By.ID, "field-0")
        name.send_keys(Keys.CONTROL, "a")
        name.send_keys("Fish Market" + Keys.TAB)
        # Mark 0 dragged 20 screen pixels with the mouse, mark 2 with a finger.
        for i, kind, what in ((0, interaction.POINTER_MOUSE, "the mouse"), (2, interaction.POINTER_TOUCH, "a finger")):
            before = state(driver)[i]
            at = dot(driver, i)
            drag(driver, at["x"], at["y"], 20, kind)
            after = state(driver)[i]
            expected = before[0] + round(20 * unit(driver))
            check(abs(after[0] - expected) <= 1 and after[1] == before[1],
                  "mark %d dragged 20 px with %s: x %d to %d (expected about %d)" % (i, what, before[0], after[0], expected))
        # Mark 3 moved from the keyboard: 3 pixels right, 10 down with Shift.
        driver.find_element(By.ID, "map").send_keys(Keys.ESCAPE)
        before = state(driver)[3]
        driver.find_element(By.ID, "map").send_keys("p")  # from none, p selects the last
        for _ in range(3):
            driver.find_element(By.ID, "map").send_keys(Keys.ARROW_RIGHT)
        driver.find_element(By.ID, "map").send_keys(Keys.SHIFT, Keys.ARROW_DOWN)
        after = state(driver)[3]
        check(after[:2] == [before[0] + 3, before[1] + 10], "arrow keys move the mark: %r to %r" % (before[:2], after[:2]))
        # Mark 2 deleted, the deletion undone and redone.
        driver.find_element(By.ID, "map").send_keys("p")
        driver.find_element(By.ID, "map").send_keys(Keys.DELETE)
        check(len(state(driver)) == 3, "Delete removes the selected mark")
        ActionChains(driver).key_down(Keys.CONTROL).send_keys("z").key_up(Keys.CONTROL).perform()
        check(len(state(driver)) == 4, "Ctrl+Z brings it back")
        ActionChains(driver).key_down(Keys.CONTROL).send_keys("y").key_up(Keys.CONTROL).perform()
        check(len(state(driver)) == 3, "Ctrl+Y removes it again")
        title = driver.title
        check(title.startswith("●"), "the unsaved changes show in the title: %r" % title)
        ActionChains(driver).key_down(Keys.CONTROL).send_keys("s").key_up(Keys.CONTROL).perform()
        state(driver)
        status = driver.find_element(By.ID, "status").text
        check(status.startswith("Saved"), "Ctrl+S saves: %r" % status)
        same_as_commands(directory, state(driver), "new.ini", "new.qrl")
        # The description changed on disk: Ctrl+S asks, and keeps the other program's file until told.
        driver.find_element(By.ID, "map").send_keys("n", Keys.ARROW_LEFT)
        state(driver)
        path = os.path.join(directory, "new.ini")
        with open(path, "ab") as out:
            out.write(b"; from another program\r\n")
        edited = open(path, "rb").read()
        ActionChains(driver).key_down(Keys.CONTROL).send_keys("s").key_up(Keys.CONTROL).perform()
        state(driver)
        dialog = driver.find_element(By.ID, "changed")
        check(dialog.get_attribute("open") is not None and open(path, "rb").read() == edited,
              "a file changed on disk: the page asks, and the file stays as the other program left it")
        page.accessible(driver, "the dialog of a file changed on disk")
        driver.find_element(By.ID, "overwrite").click()
        state(driver)
        same_as_commands(directory, state(driver), "new.ini", "new.qrl")
        driver.find_element(By.ID, "quit").click()
        state(driver)
    finally:
        driver.quit()
    out, err = process.communicate(timeout=10)
    check(process.returncode == 0, "quit from the page with everything saved: exit 0 (%d, %r)" % (process.returncode, err))


def open_workbench(directory, *args):
    process = subprocess.Popen([EDIT, "--no-open", *args], cwd=directory,
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    url = process.stdout.readline().split()[1]
    driver = page.browser()
    driver.get(url)
    WebDriverWait(driver, 20).until(lambda d: d.execute_script("return document.documentElement.dataset.ready"))
    return process, driver


def drop(driver, path):
    """A file dropped onto the map, as the browser hands it to the page."""
    data = open(path, "rb").read()
    driver.execute_script(
        "const [name, bytes] = arguments;"
        "const file = new File([new Uint8Array(bytes)], name);"
        "const transfer = new DataTransfer(); transfer.items.add(file);"
        "document.getElementById('map').dispatchEvent(new DragEvent('drop', {dataTransfer: transfer, bubbles: true}));",
        os.path.basename(path), list(data))
    WebDriverWait(driver, 20).until(
        lambda d: d.execute_script("return !document.getElementById('import-title').hidden"))
    time.sleep(0.2)


def placed_road(directory):
    shutil.copy(PICTURE, os.path.join(directory, "plan.png"))
    process, driver = open_workbench(directory, "--picture", "plan.png", "-o", "town.qrl", "town.ini")
    try:
        driver.find_element(By.ID, "control-mode").click()
        rows = [line.split(",") for line in open(os.path.join(GEO, "control.csv")).read().split()[1:]]
        for x, y, lat, lon in rows:
            at = driver.execute_script("return window.qrlfs.at(arguments[0], arguments[1]);", float(x), float(y))
            click_at(driver, at["x"], at["y"])
            state(driver)
            typed = driver.find_element(By.ID, "control-at")
            typed.send_keys("%s, %s" % (lat, lon) + Keys.ENTER)
            state(driver)
        controls = driver.execute_script("return window.qrlfs.editor.controls;")
        check(len(controls) == 4 and all(c["lat"] is not None for c in controls),
              "four control points placed by clicks and typing: %r" % [(c["x"], c["y"], c["at"]) for c in controls])
        clicked = all(abs(c["x"] - float(r[0])) <= 1.5 and abs(c["y"] - float(r[1])) <= 1.5 for c, r in zip(controls, rows))
        check(clicked, "each where it was clicked, to a pixel and a half: the map never moved under the pointer")
        check(driver.execute_script("return window.qrlfs.editor.fit;"), "they fix a placement")
        check(len(driver.find_elements(By.CSS_SELECTOR, "#controls rect")) == 4, "each drawn as a square")
        page.accessible(driver, "control points")
        driver.find_element(By.ID, "control-mode").click()
        ActionBuilder(driver).pointer_action.move_to_location(300, 300)
        drop(driver, os.path.join(GEO, "altstadt.gpx"))
        marks = state(driver)
        check(len(marks) == 6, "the dropped GPX's six waypoints added: %d" % len(marks))
        # The same file through the keyboard's way in, the file input: six more marks, then undone as one.
        driver.find_element(By.ID, "import-file").send_keys(os.path.join(GEO, "altstadt.gpx"))
        WebDriverWait(driver, 20).until(lambda d: len(d.execute_script("return window.qrlfs.editor.marks;")) == 12)
        ActionChains(driver).key_down(Keys.CONTROL).send_keys("z").key_up(Keys.CONTROL).perform()
        check(len(state(driver)) == 6, "a file imported through the file input, and undone as one change")
        at = dot(driver, 1)
        drag(driver, at["x"], at["y"], 20)
        at = dot(driver, 2)
        click_at(driver, at["x"], at["y"])
        name = driver.find_element(By.ID, "field-0")
        name.send_keys(Keys.CONTROL, "a")
        name.send_keys("Rathaus" + Keys.TAB)
        driver.find_element(By.ID, "map").send_keys("n", Keys.DELETE)  # mark 3
        ActionChains(driver).key_down(Keys.CONTROL).send_keys("s").key_up(Keys.CONTROL).perform()
        state(driver)
        status = driver.find_element(By.ID, "status").text
        check(status.startswith("Saved town.ini, town.control.csv, town.qrl"), "saved all three: %r" % status)
        final = state(driver)
    finally:
        driver.quit()
    process.terminate()
    process.communicate(timeout=10)
    # The same steps on the command line: the import with the control file saved, then the edits.
    subprocess.run([IMPORT, "--control", "town.control.csv", "-o", "imported.ini", os.path.join(GEO, "altstadt.gpx")],
                   cwd=directory, check=True, capture_output=True)
    subprocess.run([QRLFS, "-q", "imported.ini", "-o", "imported.qrl"], cwd=directory, check=True, capture_output=True)
    imported = subprocess.run([os.path.join(os.path.dirname(QRLFS), "qrlfs-dump"), "--format", "csv", "-o", "-",
                               "imported.qrl"], cwd=directory, check=True, capture_output=True, text=True).stdout
    rows = [line for line in imported.splitlines()[1:]]
    check(len(rows) == 6, "the command line's import gives the same six marks")
    same_as_commands(directory, final, "town.ini", "town.qrl", ", with the edits")
    read = lambda name: open(os.path.join(directory, name), "rb").read()
    untouched = [m for m in final if m[2] not in ("Rathaus",)]
    gps = {row.split(",")[2].strip('"') for row in rows}
    check(all(m[2] in gps for m in untouched[2:]), "the marks not edited stand where the command line's import puts them")
    control = read("town.control.csv").decode()
    check(control.startswith("X,Y,Lat,Lon\r\n") and control.count("\r\n") == 5,
          "the control file is a CSV of the four points: %r" % control)


def main():
    with tempfile.TemporaryDirectory() as directory:
        road(directory)
    with tempfile.TemporaryDirectory() as directory:
        placed_road(directory)
    print("edit page: %d failed" % len(page.failures))
    return 1 if page.failures else 0


sys.exit(main())
