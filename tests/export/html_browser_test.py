#!/usr/bin/python3
"""The map page in headless Chromium, driven through WebDriver with real input.

    html_browser_test.py QRLFS QRLFS_DUMP EXAMPLE_INI [AXE_DIR]

The wheel zooms, a drag pans, a click on a dot keeps its mark, typing in the
search filters the plot and the table; labels never overlap (the example, a
crowded town, and zoomed in on it) and are never cut at the plot's edge;
marks at one place are one dot with a count; the map picture shows under the
marks in a screenshot; Y flips upward; 8160 marks give 8160 data-mark
elements; hostile texts stay inert and are shown literally. Dots are found
where the page's window.qrlfs.dot(i) says they are drawn. axe-core, pinned
and installed from npm into AXE_DIR on first use, finds no violation on the
pages, before and after a search and a pick.
"""
import math
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import zlib

from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.actions import interaction
from selenium.webdriver.common.actions.action_builder import ActionBuilder
from selenium.webdriver.common.actions.wheel_input import ScrollOrigin
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys
from selenium.webdriver.support.ui import WebDriverWait

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from browser_support import Browser_Check  # noqa: E402

QRLFS, DUMP, EXAMPLE = sys.argv[1:4]
AXE_DIR = sys.argv[4] if len(sys.argv) > 4 else None
support = Browser_Check(AXE_DIR)
check, accessible, browser, failures = support.check, support.accessible, support.browser, support.failures


def mark_file(marks):
    """A mark file of (x, y, name, tel, info) byte strings, as another program might write it."""
    head = b"QRLFS" + bytes(11) + struct.pack("<Q", len(marks)) + bytes(8)
    coords = b"".join(struct.pack("<ii", x, y) for x, y, *_ in marks)
    texts = b"".join(n.ljust(32, b"\0") + t.ljust(31, b"\0") + i.ljust(192, b"\0")
                     for _, _, n, t, i in marks)
    return head + coords + texts


def png(width, height, pixel):
    """A PNG of RGB pixels pixel(x, y)."""
    raw = b"".join(b"\0" + b"".join(bytes(pixel(x, y)) for x in range(width)) for y in range(height))
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))


def pixels(data):
    """(width, height, rows of RGBA bytes) of an 8-bit RGB or RGBA PNG, such as a screenshot."""
    width, height, depth, kind = struct.unpack(">IIBB", data[16:26])
    assert depth == 8 and kind in (2, 6)
    size = 4 if kind == 6 else 3
    idat, at = b"", 8
    while at < len(data):
        length, name = struct.unpack(">I4s", data[at:at + 8])
        if name == b"IDAT":
            idat += data[at + 8:at + 8 + length]
        at += 12 + length
    raw, rows, previous, stride = zlib.decompress(idat), [], bytearray(width * size), width * size
    for y in range(height):
        kind_of_filter, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - size] if i >= size else 0
            b, c = previous[i], previous[i - size] if i >= size else 0
            if kind_of_filter == 1: line[i] = (line[i] + a) & 255
            elif kind_of_filter == 2: line[i] = (line[i] + b) & 255
            elif kind_of_filter == 3: line[i] = (line[i] + (a + b) // 2) & 255
            elif kind_of_filter == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(bytes(line))
        previous = line
    return width, height, size, rows


def convert(work, name, text):
    path = os.path.join(work, name + ".ini")
    with open(path, "w", newline="\r\n", encoding="utf-8") as f:
        f.write(text)
    subprocess.run([QRLFS, "-q", path], check=True)
    return path + ".qrl"


def page(work, name, mark_file_path, *dump_args):
    path = os.path.join(work, name + ".html")
    subprocess.run([DUMP, "--format", "html", "-o", path, *dump_args, mark_file_path], check=True)
    return path


def open_page(driver, path):
    driver.get("file://" + path)
    WebDriverWait(driver, 120).until(
        lambda d: d.execute_script("return document.documentElement.dataset.ready === '1'"))


# Every label's box on screen, the pairs that overlap, and those outside the plot.
LABEL_BOXES = """
const plot = document.getElementById("plot").getBoundingClientRect();
const boxes = [...document.querySelectorAll("[data-label]")].map((t) => {
  const r = t.getBoundingClientRect(); return [r.left, r.top, r.right, r.bottom, t.getAttribute("data-label")];
});
const overlaps = [];
for (let i = 0; i < boxes.length; i++) for (let j = i + 1; j < boxes.length; j++) {
  const a = boxes[i], b = boxes[j];
  if (a[0] < b[2] && b[0] < a[2] && a[1] < b[3] && b[1] < a[3]) overlaps.push(a[4] + "/" + b[4]);
}
const cut = boxes.filter((b) => b[0] < plot.left || b[2] > plot.right || b[1] < plot.top || b[3] > plot.bottom);
return [boxes.length, overlaps, cut.map((b) => b[4])];
"""


def settled(driver):
    """Waits until the page has drawn the view it shows: a gesture's frames move what was
    drawn, and the whole is drawn once the gesture rests."""
    WebDriverWait(driver, 10).until(lambda d: d.execute_script(
        "const p = document.getElementById('plot'); return p.dataset.view === p.dataset.drawn"))


def labels_ok(driver, what):
    settled(driver)
    shown, overlaps, cut = driver.execute_script(LABEL_BOXES)
    check(not overlaps, "%s: no two of %d labels overlap %s" % (what, shown, overlaps[:5]))
    check(not cut, "%s: no label cut at the plot's edge %s" % (what, cut[:5]))
    return shown


def count(driver, selector):
    return len(driver.find_elements(By.CSS_SELECTOR, selector))


def dot(driver, i):
    """Where mark i's dot is in the viewport, as the page tells tools: (x, y) or None."""
    place = driver.execute_script("return window.qrlfs.dot(arguments[0])", i)
    return (place["x"], place["y"]) if place else None


def view(driver):
    """The plot's scale and offsets, as the page shows them."""
    return [float(v) for v in driver.find_element(By.ID, "plot").get_attribute("data-view").split()]


def at_dot(driver, i):
    """Actions that start with the pointer on mark i's dot (the plot scrolled into view)."""
    driver.execute_script("document.getElementById('plot').scrollIntoView()")
    x, y = dot(driver, i)
    actions = ActionChains(driver)
    actions.w3c_actions.pointer_action.move_to_location(int(round(x)), int(round(y)))
    return actions


def example_checks(driver, work):
    html = page(work, "harbour", convert(work, "harbour", open(EXAMPLE, encoding="utf-8").read()),
                "--map-name", "Port Aldwick Harbour")
    open_page(driver, html)
    driver.execute_script("window.scrollTo(0, 0)")
    check(count(driver, "[data-mark]") == 12, "example: 12 data-mark elements")
    check(labels_ok(driver, "example") == 12, "example: all 12 labels shown")
    check(count(driver, "tr[data-row]") == 12 and "Harbour Light" in driver.page_source,
          "example: the table shows the marks")
    accessible(driver, "example")

    plot = driver.find_element(By.ID, "plot")
    before, (x0, y0), (x1, y1) = view(driver), dot(driver, 0), dot(driver, 1)
    ActionChains(driver).scroll_from_origin(ScrollOrigin.from_element(plot), 0, -300).perform()
    zoomed, (u0, v0), (u1, v1) = view(driver), dot(driver, 0), dot(driver, 1)
    check(zoomed[0] > before[0] * 1.2 and abs(u1 - u0) > abs(x1 - x0) * 1.2,
          "example: the wheel zooms (dots drawn further apart)")
    labels_ok(driver, "example zoomed")
    ActionChains(driver).move_to_element_with_offset(plot, -200, -100).click_and_hold() \
        .move_by_offset(120, 60).release().perform()
    panned, (p0, q0) = view(driver), dot(driver, 0)
    check(panned[0] == zoomed[0] and abs(p0 - u0 - 120) < 1 and abs(q0 - v0 - 60) < 1,
          "example: a drag pans without zooming")

    driver.execute_script("document.getElementById('plot').dispatchEvent(new MouseEvent('dblclick'))")
    search = driver.find_element(By.ID, "search")
    search.send_keys("anchor")
    matches = driver.find_elements(By.CSS_SELECTOR, "[data-mark].match")
    check([m.get_attribute("data-mark") for m in matches] == ["8"], "example: typing highlights the one matching dot")
    check([r.get_attribute("data-row") for r in driver.find_elements(By.CSS_SELECTOR, "tr[data-row]")] == ["8"],
          "example: typing filters the table")
    check([t.get_attribute("data-label") for t in driver.find_elements(By.CSS_SELECTOR, "[data-label]")] == ["8"],
          "example: typing leaves the matching label")
    accessible(driver, "example while searching")
    search.clear()
    search.send_keys(" ")  # clear() sends no input event; a blank does and matches all
    check(count(driver, "tr[data-row]") == 12, "example: clearing the search shows every row")

    at_dot(driver, 8).click().perform()
    ActionChains(driver).move_to_element_with_offset(plot, 0, 200).perform()
    tip = driver.find_element(By.ID, "tip")
    check(tip.is_displayed() and tip.text.startswith("Mark 8") and "The Anchor Inn" in tip.text,
          "example: a click on a dot keeps its mark shown")
    check(count(driver, 'tr.picked[data-row="8"]') == 1, "example: the clicked mark's row is marked")
    accessible(driver, "example with a mark picked")

    ys = {i: dot(driver, i)[1] for i in range(12)}
    driver.find_element(By.ID, "y-up").click()
    flipped = {i: dot(driver, i)[1] for i in range(12)}
    pairs = [(i, j) for i in range(12) for j in range(12) if ys[i] < ys[j]]
    check(pairs and all(flipped[i] > flipped[j] for i, j in pairs), "example: Y upward flips the plot")
    labels_ok(driver, "example with Y upward")
    driver.save_screenshot(os.path.join(work, "harbour.png"))


def press(driver, *keys):
    ActionChains(driver).send_keys(*keys).perform()


def tab_to(driver, selector, limit=60):
    """Presses Tab until the element in focus matches selector; whether it came."""
    for _ in range(limit):
        if driver.execute_script("return document.activeElement.matches(arguments[0])", selector):
            return True
        press(driver, Keys.TAB)
    return False


def active_label(driver):
    """The accessible name of the map's active descendant, or None."""
    return driver.execute_script(
        "const id = document.getElementById('plot').getAttribute('aria-activedescendant');"
        "const e = id && document.getElementById(id); return e ? e.getAttribute('aria-label') : null;")


def keyboard_checks(driver, work):
    """The example driven by the keyboard alone: the map one tab stop; pan, zoom, fit, step
    through the marks (announced as the active descendant), pick, labels off and on."""
    open_page(driver, os.path.join(work, "harbour.html"))
    driver.execute_script("window.scrollTo(0, 0)")
    check(tab_to(driver, "#plot"), "keyboard: Tab reaches the map")
    start = view(driver)
    press(driver, Keys.ARROW_RIGHT)
    panned = view(driver)
    check(panned[0] == start[0] and panned[1] < start[1], "keyboard: an arrow pans %s -> %s" % (start, panned))
    press(driver, "+")
    check(view(driver)[0] > panned[0] * 1.2, "keyboard: + zooms in")
    press(driver, "0")
    check(all(abs(a - b) < 1e-6 for a, b in zip(view(driver), start)), "keyboard: 0 fits the map again")
    places = {i: dot(driver, i) for i in range(12)}
    order = sorted(places, key=lambda i: (round((places[i][1] - driver.execute_script(
        "return document.getElementById('plot').getBoundingClientRect().top")) / 8), places[i][0]))
    tip = driver.find_element(By.ID, "tip")
    press(driver, "n")
    check(tip.is_displayed() and tip.text.startswith("Mark %d\n" % order[0]),
          "keyboard: n shows the first mark in reading order (mark %d)" % order[0])
    name = driver.execute_script("return document.querySelectorAll('#rows tr')[arguments[0] + 1].cells[3].textContent", order[0])
    check((active_label(driver) or "").startswith("Mark %d, %s, at X " % (order[0], name)),
          "keyboard: the mark in focus is the map's active descendant (%s)" % active_label(driver))
    accessible(driver, "keyboard: a mark in focus")
    press(driver, "n")
    check(tip.text.startswith("Mark %d\n" % order[1]), "keyboard: n again the next (mark %d)" % order[1])
    press(driver, "p")
    check(tip.text.startswith("Mark %d\n" % order[0]), "keyboard: p the one before")
    press(driver, Keys.END)
    check(tip.text.startswith("Mark %d\n" % order[-1]), "keyboard: End the last (mark %d)" % order[-1])
    press(driver, Keys.HOME, "n")
    press(driver, Keys.ENTER)
    check([e.get_attribute("data-mark") for e in driver.find_elements(By.CSS_SELECTOR, "[data-mark].picked")]
          == [str(order[1])], "keyboard: Enter keeps the mark in focus")
    press(driver, Keys.ESCAPE)
    check(count(driver, "[data-mark].picked") == 0 and not tip.is_displayed() and active_label(driver) is None,
          "keyboard: Escape lets go")
    press(driver, "l")
    check(count(driver, "[data-label]") == 0 and not driver.find_element(By.ID, "show-labels").is_selected(),
          "keyboard: l hides the labels")
    press(driver, "l")
    check(count(driver, "[data-label]") == 12, "keyboard: l shows them again")
    press(driver, Keys.TAB)
    check(driver.execute_script("return document.activeElement.id") != "plot",
          "keyboard: the map is one tab stop: Tab leaves it at once")


def fingers(driver, *paths):
    """Touches the screen with one finger a path, all at once: each path a list of
    (x, y) points, down at the first, moved through the rest, up at the last."""
    builder = ActionBuilder(driver)
    for k, path in enumerate(paths):
        finger = builder.add_pointer_input(interaction.POINTER_TOUCH, "finger%d" % k)
        finger.create_pointer_move(x=int(path[0][0]), y=int(path[0][1]))
        finger.create_pointer_down(button=0)
        for x, y in path[1:]:
            finger.create_pointer_move(duration=100, x=int(x), y=int(y))
        finger.create_pointer_up(button=0)
    builder.perform()


def touch_checks(driver, work):
    """The example by touch: one finger pans, two fingers zoom, a tap picks."""
    open_page(driver, os.path.join(work, "harbour.html"))
    driver.execute_script("document.getElementById('plot').scrollIntoView()")
    plot = driver.execute_script("const r = document.getElementById('plot').getBoundingClientRect(); return [r.left, r.top, r.width, r.height];")
    cx, cy = plot[0] + plot[2] / 2, plot[1] + plot[3] / 2
    start, (x0, y0) = view(driver), dot(driver, 0)
    fingers(driver, [(cx - 200, cy + 150), (cx - 160, cy + 170), (cx - 120, cy + 190)])
    panned, (x1, y1) = view(driver), dot(driver, 0)
    check(panned[0] == start[0] and abs(x1 - x0 - 80) < 2 and abs(y1 - y0 - 40) < 2,
          "touch: one finger pans (%.1f, %.1f)" % (x1 - x0, y1 - y0))
    fingers(driver, [(cx - 20, cy), (cx - 60, cy), (cx - 100, cy)], [(cx + 20, cy), (cx + 60, cy), (cx + 100, cy)])
    zoomed = view(driver)
    check(zoomed[0] > panned[0] * 3, "touch: two fingers spreading zoom in (scale %.2f -> %.2f)" % (panned[0], zoomed[0]))
    driver.execute_script("document.getElementById('plot').focus()")
    press(driver, "0")  # fitted again, for the tap
    x, y = dot(driver, 8)
    fingers(driver, [(x, y)])
    check(count(driver, '[data-mark="8"].picked') == 1, "touch: a tap on a dot picks its mark")


def crowded_checks(driver, work):
    text = "[MapInfo]\nMAP_NAME=Crowded\nB=1\nGeoMark=1\n"
    for i in range(40):
        x, y = (100 + (i * 7) % 13, 200 + (i * 5) % 11) if i != 19 else (100 + (2 * 7) % 13, 200 + (2 * 5) % 11)
        text += "[GeoMark%d]\nX=%d\nY=%d\nName=Shop %d on the square\nInfo=Open daily\nTel=%d\n" % (i, x, y, i, i)
    open_page(driver, page(work, "crowded", convert(work, "crowded", text)))
    check(count(driver, "[data-mark]") == 40, "crowded: 40 data-mark elements")
    accessible(driver, "crowded")
    shown = labels_ok(driver, "crowded")
    check(count(driver, '[data-mark="19"].stacked') == 1 and count(driver, '[data-count="2"]') == 1,
          "crowded: marks 2 and 19 at one place are one dot with a count")
    at_dot(driver, 2).perform()
    tip = driver.find_element(By.ID, "tip").text
    check("Mark 2\n" in tip and "Mark 19\n" in tip, "crowded: the tooltip lists both marks at one place")
    labelled = {t.get_attribute("data-label") for t in driver.find_elements(By.CSS_SELECTOR, "[data-label]")}
    left_out = [c.get_attribute("data-mark") for c in driver.find_elements(By.CSS_SELECTOR, "[data-mark]:not(.stacked)")
                if c.get_attribute("data-mark") not in labelled]
    check(left_out, "crowded: some labels find no room at first (%d shown)" % shown)
    if left_out:
        mark = left_out[0]
        for _ in range(6):
            settled(driver)
            if count(driver, '[data-label="%s"]' % mark):
                break
            x, y = dot(driver, int(mark))
            ActionChains(driver).scroll_from_origin(ScrollOrigin.from_viewport(int(x), int(y)), 0, -300).perform()
        labels_ok(driver, "crowded zoomed in")
        check(count(driver, '[data-label="%s"]' % mark) == 1,
              "crowded: zooming in on mark %s brings its label" % mark)


def plot_colours(driver, work, name):
    """The colours of every other pixel inside the plot, its axes left out, in a screenshot of the page's top."""
    driver.execute_script("window.scrollTo(0, 0)")
    shot = os.path.join(work, name + ".png")
    driver.save_screenshot(shot)
    width, height, size, rows = pixels(open(shot, "rb").read())
    plot = driver.execute_script("const r = document.getElementById('plot').getBoundingClientRect(); return [r.left, r.top, r.right, r.bottom];")
    return [tuple(rows[y][x * size:x * size + 3]) for y in range(int(plot[1]) + 10, min(height, int(plot[3]) - 30), 2)
            for x in range(int(plot[0]) + 50, min(width, int(plot[2]) - 10), 2)]


def density_checks(driver, work):
    """A town of 3000 marks, crowded in its centre and along a street, thin elsewhere: where dots
    crowd they add up in shades of blue instead of one blot, and every mark stays reachable."""
    text, state = "[MapInfo]\nB=1\nGeoMark=1\n", 12345
    for i in range(3000):
        state = (state * 1103515245 + 12345) % 2**31
        a, b = state % 1000, (state // 1000) % 1000
        x, y = ((a - 500) * 2, (b - 500) * 2) if i % 2 else ((a - 500) * 20, 3000 + b // 10 if i % 4 == 1 else (b - 500) * 14)
        text += "[GeoMark%d]\nX=%d\nY=%d\nName=Hof %d\nInfo=i\nTel=%d\n" % (i, x, y, i, i)
    open_page(driver, page(work, "town", convert(work, "town", text)))
    blues = {c for c in plot_colours(driver, work, "town") if c[2] > c[0] + 40}
    check(len(blues) >= 6, "density: crowding shows in %d shades of blue" % len(blues))
    check(all(dot(driver, i) for i in range(1, 3000, 2)), "density: every mark of the crowd has its dot")
    accessible(driver, "density")


def picture_checks(driver, work):
    picture = os.path.join(work, "map.png")
    with open(picture, "wb") as f:
        f.write(png(120, 80, lambda x, y: (230, 20, 20) if (x // 20 + y // 20) % 2 else (250, 200, 0)))
    marks = convert(work, "pictured", "[MapInfo]\nB=1\nGeoMark=1\n[GeoMark0]\nX=0\nY=0\nName=A\nInfo=a\nTel=1\n"
                    "[GeoMark1]\nX=240\nY=160\nName=B\nInfo=b\nTel=2\n")
    open_page(driver, page(work, "pictured", marks, "--background", picture, "--background-scale", "2"))
    WebDriverWait(driver, 30).until(lambda d: d.find_elements(By.CSS_SELECTOR, "img[data-background][data-loaded]"))
    shot = os.path.join(work, "pictured.png")
    driver.save_screenshot(shot)
    width, height, size, rows = pixels(open(shot, "rb").read())
    red = sum(1 for row in rows for x in range(0, width * size, size * 4)
              if row[x] > 200 and row[x + 1] < 60 and row[x + 2] < 60)
    check(red > 500, "picture: the map picture shows under the marks (%d red samples)" % red)
    driver.find_element(By.ID, "show-picture").click()
    check(not driver.find_element(By.ID, "picture").is_displayed(), "picture: the checkbox hides it")

    # A floor plan whose marks crowd its top, and one typed far off it: the first view shows the
    # plan whole, and the mark off it is a problem with its X/Y.
    with open(picture, "wb") as f:
        f.write(png(400, 1000, lambda x, y: (240, 240, 240)))
    marks = convert(work, "plan", "[MapInfo]\nB=1\nGeoMark=1\n[GeoMark0]\nX=20\nY=20\nName=Door\nInfo=a\nTel=1\n"
                    "[GeoMark1]\nX=300\nY=40\nName=Desk\nInfo=b\nTel=2\n[GeoMark2]\nX=4000\nY=30\nName=Typo\nInfo=c\nTel=3\n")
    open_page(driver, page(work, "plan", marks, "--background", picture))
    WebDriverWait(driver, 30).until(lambda d: d.find_elements(By.CSS_SELECTOR, "img[data-background][data-loaded]"))
    box = "const r = document.getElementById(arguments[0]).getBoundingClientRect(); return {x: r.x, y: r.y, width: r.width, height: r.height};"
    plan, plot = driver.execute_script(box, "picture"), driver.execute_script(box, "plot")
    check(plan["y"] >= plot["y"] and plan["y"] + plan["height"] <= plot["y"] + plot["height"] + 1 and
          plan["x"] >= plot["x"] and plan["x"] + plan["width"] <= plot["x"] + plot["width"] + 1,
          "picture: the first view shows the floor plan whole %s in %s" % (plan, plot))
    check(plan["height"] >= 0.75 * plot["height"],
          "picture: the plan fills the view, whatever lies off it (%.0f of %.0f px)" % (plan["height"], plot["height"]))
    driver.save_screenshot(os.path.join(work, "picture-first.png"))
    problems = [li.text for li in driver.find_elements(By.CSS_SELECTOR, "#problem-list li")]
    check(problems == ["Outside the map picture: mark 2 \u201cTypo\u201d at (4000, 30)"],
          "picture: the mark off the plan is a problem %s" % problems)
    edge = driver.find_elements(By.CSS_SELECTOR, "#edges button:not([hidden])")
    check(dot(driver, 2) is None and len(edge) == 1 and edge[0].text == "\u2192 1" and
          edge[0].get_attribute("aria-label") == "1 mark lies to the right of the view: show them",
          "picture: the mark off the view is a marker at the edge with its count and direction")
    accessible(driver, "floor plan")
    # The marker by keyboard: Tab from the map reaches it, and Enter widens the view to the mark.
    driver.execute_script("window.scrollTo(0, 0)")
    check(tab_to(driver, "#plot"), "picture: Tab reaches the map")
    check(tab_to(driver, "#edges button", 3), "picture: the edge marker comes next by Tab")
    press(driver, Keys.ENTER)
    check(dot(driver, 2) is not None and dot(driver, 0) is not None, "picture: Enter on the marker shows the mark off the view")
    # And by pointer, from the first view again; and from Problems.
    driver.execute_script("document.getElementById('plot').dispatchEvent(new MouseEvent('dblclick'))")
    settled(driver)
    check(dot(driver, 2) is None, "picture: a double click fits the plan again")
    driver.find_element(By.CSS_SELECTOR, "#edges button:not([hidden])").click()
    check(dot(driver, 2) is not None, "picture: a click on the marker shows the mark off the view")
    driver.execute_script("document.getElementById('plot').dispatchEvent(new MouseEvent('dblclick'))")
    driver.find_element(By.CSS_SELECTOR, "#problem-list button[data-show='2']").click()
    check(dot(driver, 2) is not None and count(driver, '[data-mark="2"].picked') == 1,
          "picture: the problem's button brings the mark off the plan into view and keeps it")
    driver.find_element(By.ID, "dim-picture").click()
    check(driver.execute_script("return getComputedStyle(document.getElementById('picture')).opacity") == "0.35",
          "picture: the picture can be dimmed")
    driver.execute_script("window.scrollTo(0, document.body.scrollHeight)")
    check(driver.execute_script("return window.qrlfs.dot(0)") is None,
          "picture: dot(i) is null once the page is scrolled away from the plot")


def many_problems_checks(driver, work):
    """Thirty marks typed off a small plan: one entry with their count, each inside it."""
    picture = os.path.join(work, "small.png")
    with open(picture, "wb") as f:
        f.write(png(100, 100, lambda x, y: (240, 240, 240)))
    marks = [(10 + k, 10 + k, "In %d" % k) for k in range(5)] + [(500 + 10 * k, 20, "Off %d" % k) for k in range(30)]
    open_page(driver, page(work, "offplan", convert(work, "offplan", description(marks)), "--background", picture))
    entries = driver.find_elements(By.CSS_SELECTOR, "#problem-list > li")
    check(len(entries) == 1 and entries[0].text == "30 marks lie outside the map picture",
          "many problems: one entry counts the marks off the picture %s" % [e.text for e in entries])
    driver.find_element(By.CSS_SELECTOR, "#problem-list summary").click()
    check(count(driver, "#problem-list details button[data-show]") == 30, "many problems: the entry opens to each of them")
    accessible(driver, "many problems")


def control_checks(driver, work):
    """The picture's control points over it: each a ring with an arrow to where the fit puts it,
    the one the others put 20 px away in the problems' colour and under Problems."""
    picture = os.path.join(work, "plan.png")
    with open(picture, "wb") as f:
        f.write(png(800, 600, lambda x, y: (245, 245, 240)))
    # Six points over the plan, Web Mercator metres 0.35 px a metre, the fifth misread by 20 px.
    control = os.path.join(work, "control.csv")
    spots = [(48.1440, 11.5520), (48.1310, 11.5790), (48.1445, 11.5780), (48.1310, 11.5530),
             (48.1380, 11.5650), (48.1415, 11.5600)]
    r, left, top = 6378137.0, 11.5500, 48.1450
    merc = lambda lat, lon: (r * math.radians(lon), r * math.asinh(math.tan(math.radians(lat))))
    x0, y0 = merc(top, left)
    with open(control, "w") as f:
        f.write("X,Y,Lat,Lon\n")
        for k, (lat, lon) in enumerate(spots):
            x, y = merc(lat, lon)
            px, py = (x - x0) * 0.35 + (20 if k == 4 else 0), (y0 - y) * 0.35
            f.write("%.1f,%.1f,%.4f,%.4f\n" % (px, py, lat, lon))
    marks = convert(work, "controlled", "[MapInfo]\nB=1\nGeoMark=1\n[GeoMark0]\nX=300\nY=200\nName=A\nInfo=a\nTel=1\n")
    open_page(driver, page(work, "controlled", marks, "--background", picture, "--control", control))
    WebDriverWait(driver, 30).until(lambda d: d.find_elements(By.CSS_SELECTOR, "img[data-background][data-loaded]"))
    check(count(driver, "[data-control]") == 6 and
          [e.get_attribute("data-control") for e in driver.find_elements(By.CSS_SELECTOR, "[data-control].off")] == ["6"],
          "control: six points, the misread one (line 6) off")
    problems = [li.text for li in driver.find_elements(By.CSS_SELECTOR, "#problem-list li")]
    check(len(problems) == 1 and problems[0].startswith("Control point at line 6 of control.csv: "),
          "control: the misread point is a problem %s" % problems)
    accessible(driver, "control points")
    driver.execute_script("window.scrollTo(0, 0)")
    shot = os.path.join(work, "controlled.png")
    driver.save_screenshot(shot)
    _, _, size, rows = pixels(open(shot, "rb").read())
    for line, wanted, what in ((6, (207, 34, 46), "the misread point"), (2, (102, 57, 186), "a good point")):
        place = driver.execute_script("return window.qrlfs.control(arguments[0])", line)
        check(place is not None and place["at"] is not None, "control: line %d is drawn on screen" % line)
        if place is None or place["at"] is None:
            continue
        ring = [colour_at(rows, size, place["at"]["x"] + 6 * math.cos(t / 8 * math.pi),
                          place["at"]["y"] + 6 * math.sin(t / 8 * math.pi)) for t in range(16)]
        check(sum(near(c, wanted) for c in ring) >= 4, "control: %s's ring in its colour %s" % (what, ring[:4]))
        length = math.hypot(place["to"]["x"] - place["at"]["x"], place["to"]["y"] - place["at"]["y"])
        check(line != 6 or 38 <= length <= 42, "control: the longest arrow is drawn 40 px long (%.1f)" % length)


def search_checks(driver, work):
    """Search folds case and accents, as a reader types names: Muller, Mueller and MÜLLER find
    Müller; strasse finds Straße; the number and the telephone are searched too."""
    names = [(0, 0, "M\u00fcller B\u00e4ckerei"), (50, 0, "Mueller Hof"), (0, 50, "Stra\u00dfencaf\u00e9"),
             (50, 50, "Mill"), (100, 0, "Mu\u0308ller decomposed")]
    open_page(driver, page(work, "names", convert(work, "names", description(names))))
    search = driver.find_element(By.ID, "search")
    listed = lambda: [r.get_attribute("data-row") for r in driver.find_elements(By.CSS_SELECTOR, "tr[data-row]")]
    for typed, wanted in (("Muller", ["0", "4"]), ("Mueller", ["0", "1", "4"]), ("M\u00dcLLER", ["0", "4"]),
                          ("strasse", ["2"]), ("cafe", ["2"]), ("baeckerei", ["0"]), ("3", ["3"])):
        search.clear()
        search.send_keys(typed)
        check(listed() == wanted, "search: %r finds marks %s (%s)" % (typed, wanted, listed()))
    accessible(driver, "search folded")


def repeated_checks(driver, work):
    """8160 marks of 192 names: the dots keep the density colours (a shared name is no problem
    for the device), and Problems lists the names as one entry that lists their marks."""
    # Half the marks crowd the town's centre, half spread over the land around; no two at one place.
    text, state, taken = "[MapInfo]\nB=1\nGeoMark=1\n", 12345, set()
    for i in range(8160):
        state = (state * 1103515245 + 12345) % 2**31
        a, b = state % 4000, (state // 4000) % 4000
        x, y = ((a - 2000) // 2, (b - 2000) // 2) if i % 2 else ((a - 2000) * 5, (b - 2000) * 4)
        while (x, y) in taken:
            x += 1
        taken.add((x, y))
        text += "[GeoMark%d]\nX=%d\nY=%d\nName=Hof %d\nInfo=i\nTel=%d\n" % (i, x, y, i % 192, i)
    open_page(driver, page(work, "repeated", convert(work, "repeated", text)))
    samples = plot_colours(driver, work, "repeated")
    red = sum(1 for c in samples if c[0] > c[2] + 60 and c[0] > c[1] + 60)
    blues = {c for c in samples if c[2] > c[0] + 40}
    check(red == 0 and len(blues) >= 6, "repeated names: no dot in the problem colour (%d), density in %d blues" % (red, len(blues)))
    shared = driver.find_elements(By.CSS_SELECTOR, "#problem-list li.shared")
    check(len(shared) == 1 and shared[0].text.startswith("192 names are shared by several marks (8160 marks)") and
          count(driver, "#problem-list > li") == 2,
          "repeated names: one grouped entry with the count %s" % [li.text[:60] for li in shared])
    accessible(driver, "repeated names")
    driver.find_element(By.CSS_SELECTOR, "#problem-list li.shared summary").click()
    driver.find_element(By.CSS_SELECTOR, "#problem-list button[data-name='7']").click()
    rows_listed = {r.find_elements(By.TAG_NAME, "td")[3].text for r in driver.find_elements(By.CSS_SELECTOR, "tr[data-row]")}
    check(rows_listed == {"Hof 7"} and "43 marks named \u201cHof 7\u201d" in driver.find_element(By.ID, "shown").text,
          "repeated names: a name's entry lists its marks in the table (%s)" % driver.find_element(By.ID, "shown").text)
    accessible(driver, "repeated names listed")


def largest_checks(driver, work):
    text = "[MapInfo]\nB=1\nGeoMark=1\n"
    for i in range(8160):
        text += ("[GeoMark%d]\nX=%d\nY=%d\nName=Hof %d Mühlenweg\nInfo=%s\nTel=+49 30 %07d\n"
                 % (i, (i * 7919) % 20000 - 10000, (i * 104729) % 15000, i,
                    ("Open Mon-Fri 9-18, Sat 10-14. Ask for the yard entrance; parking behind the barn. " * 2)[:100 + i % 90], i))
    open_page(driver, page(work, "largest", convert(work, "largest", text)))
    check(count(driver, "[data-mark]") == 8160, "8160 marks: 8160 data-mark elements")
    accessible(driver, "8160 marks")
    check(all(dot(driver, i) for i in (0, 4000, 8159)), "8160 marks: tools find the dots")
    check(count(driver, "tr[data-row]") < 100, "8160 marks: only the rows in view are in the table")
    labels_ok(driver, "8160 marks")
    wrap = driver.find_element(By.ID, "table-wrap")
    # The table by keyboard: a grid of one tab stop, whose keys keep the focus on a row.
    driver.execute_script("window.scrollTo(0, 0)")
    check(tab_to(driver, "#plot"), "8160 marks: Tab reaches the map")
    press(driver, "n", "n", Keys.ESCAPE)  # two marks stepped through, then out
    check(tab_to(driver, "tr[data-row]", 12), "8160 marks: Tab leaves the map and reaches the table's rows")
    check(count(driver, 'tr[data-row][tabindex="0"]') == 1, "8160 marks: the table is one tab stop")
    in_row = "const r = document.activeElement.closest('tr[data-row]'); return r ? +r.dataset.row : null"
    page_rows = driver.execute_script("return Math.max(1, Math.floor(arguments[0].clientHeight / 25) - 1)", wrap)
    press(driver, Keys.ARROW_DOWN)
    check(driver.execute_script(in_row) == 1, "8160 marks: Arrow Down moves to the next row")
    press(driver, Keys.PAGE_DOWN, Keys.PAGE_DOWN, Keys.PAGE_DOWN)
    row = driver.execute_script(in_row)
    check(row == 1 + 3 * page_rows and driver.execute_script("return arguments[0].scrollTop", wrap) > 0,
          "8160 marks: Page Down three times keeps the focus on a row, %d rows on (row %s)" % (3 * page_rows, row))
    press(driver, Keys.END)
    check(driver.execute_script(in_row) == 8159, "8160 marks: End goes to the last row")
    press(driver, Keys.HOME)
    check(driver.execute_script(in_row) == 0, "8160 marks: Home goes to the first row")
    press(driver, Keys.ARROW_DOWN, Keys.ARROW_DOWN, Keys.ARROW_UP, Keys.ARROW_DOWN, Keys.ARROW_DOWN)
    check(driver.execute_script(in_row) == 3, "8160 marks: the arrows step one row each")
    accessible(driver, "8160 marks: a row in focus")
    press(driver, Keys.ENTER)
    settled(driver)
    place = dot(driver, 3)
    plot = driver.execute_script("const r = document.getElementById('plot').getBoundingClientRect(); return [r.left, r.top, r.right, r.bottom];")
    middle = ((plot[0] + 44 + plot[2]) / 2, (plot[1] + plot[3] - 22) / 2)
    check(count(driver, '[data-mark="3"].picked') == 1 and place is not None and
          abs(place[0] - middle[0]) < 2 and abs(place[1] - middle[1]) < 2,
          "8160 marks: Enter on a row keeps its mark and brings it to the middle of the map (%s, %s)" % (place, middle))
    check(place is not None and 0 < place[1] < driver.execute_script("return window.innerHeight"),
          "8160 marks: the mark brought to the middle is in the window")
    near = driver.execute_script("""const d = window.qrlfs.dot(3); let best = Infinity;
        for (let i = 0; i < 8160; i++) { const e = i !== 3 && window.qrlfs.dot(i);
          if (e) best = Math.min(best, Math.hypot(e.x - d.x, e.y - d.y)); } return best;""")
    check(near >= 9, "8160 marks: zoomed in until its nearest dot is apart (%.1f px)" % near)
    check(driver.execute_script(in_row) == 3, "8160 marks: the row keeps the focus")
    driver.execute_script("arguments[0].scrollTop = 25 * 5000", wrap)
    WebDriverWait(driver, 10).until(lambda d: d.find_elements(By.CSS_SELECTOR, 'tr[data-row="5005"]'))
    check(True, "8160 marks: scrolling the table brings its rows")


def hostile_checks(driver, work):
    hostile = [
        (1, 2, b"<script>alert(0)</script>", b"</script><b id=injected>", b"a & b"),
        (3, 4, b"<img src=x onerror=alert(1)>", b"\"quoted\" 'single'", b"<svg onload=alert(2)>"),
        (5, 6, b"Bad \xff byte", b"\xc3(", b"]]></script><!--"),
    ]
    path = os.path.join(work, "hostile.qrl")
    with open(path, "wb") as f:
        f.write(mark_file(hostile))
    open_page(driver, page(work, "hostile", path))
    check(count(driver, "[data-mark]") == 3, "hostile: 3 data-mark elements")
    check(count(driver, "script:not([type])") == 1 and count(driver, "img, b, #injected, #rows svg") == 0,
          "hostile: no element from a text")
    cells = [td.text for td in driver.find_elements(By.CSS_SELECTOR, "#rows td")]
    check("<img src=x onerror=alert(1)>" in cells and "<script>alert(0)</script>" in cells,
          "hostile: the texts appear literally")
    check("Bad \ufffd byte" in cells, "hostile: invalid UTF-8 shows U+FFFD")


def description(marks):
    return "[MapInfo]\nB=1\nGeoMark=1\n" + "".join(
        "[GeoMark%d]\nX=%d\nY=%d\nName=%s\nInfo=About %s\nTel=%d\n" % (i, x, y, name, name, len(name))
        for i, (x, y, name) in enumerate(marks))


def colour_at(rows, size, x, y):
    row = rows[int(round(y))]
    at = int(round(x)) * size
    return tuple(row[at:at + 3])


def near(colour, wanted):
    return all(abs(a - b) <= 40 for a, b in zip(colour, wanted))


def diff_checks(driver, work):
    """Last season's map against this season's: each kind of change drawn in its own look."""
    town = [(0, 0, "Pier"), (300, 40, "Inn"), (-250, 120, "Church"), (120, -200, "Mill"),
            (-80, -150, "Bakery"), (420, 260, "School"), (-400, -60, "Station"), (200, 330, "Market")]
    season = list(town)
    season[1] = (180, 40, "Inn")             # moved
    season[2] = (-250, 120, "St. Church")    # changed
    del season[4]                            # removed: Bakery
    season.insert(3, (40, 250, "Museum"))    # added, as mark 3
    old = convert(work, "season1", description(town))
    new = os.path.join(work, "season2.ini")
    with open(new, "w", newline="\r\n", encoding="utf-8") as f:
        f.write(description(season))
    html = os.path.join(work, "diff.html")
    status = subprocess.run([DUMP, "--diff", "--format", "html", "-o", html, old, new]).returncode
    check(status == 1, "diff: exit status 1 for a map that changed")
    open_page(driver, html)
    driver.execute_script("window.scrollTo(0, 0)")
    kinds = {k: [e.get_attribute("data-mark") for e in driver.find_elements(By.CSS_SELECTOR, "[data-mark].%s" % k)]
             for k in ("added", "moved", "changed")}
    check(kinds == {"added": ["3"], "moved": ["1"], "changed": ["2"]}, "diff: each mark's change %s" % kinds)
    accessible(driver, "diff")
    check(count(driver, "[data-removed]") == 1 and count(driver, "#change-list li") == 4,
          "diff: the removed mark and the list of four changes")
    changed = [li.text for li in driver.find_elements(By.CSS_SELECTOR, "#change-list li.changed")]
    check(changed == ["Mark 2 \u201cSt. Church\u201d changed (Name: \u201cChurch\u201d \u2192 \u201cSt. Church\u201d; "
                      "Tel: \u201c6\u201d \u2192 \u201c10\u201d; Info: \u201cAbout Church\u201d \u2192 \u201cAbout St. Church\u201d)"],
          "diff: the change list names the fields changed %s" % changed)
    legend = driver.find_element(By.ID, "legend")
    check(legend.is_displayed() and legend.text == "+ added \u2192 moved (a dashed line from the old place) \u2713 changed texts "
          "\u00d7 removed (a ring at the old place)", "diff: a legend of the kinds' shapes (%s)" % legend.text)
    labels_ok(driver, "diff")
    gone = driver.execute_script("return window.qrlfs.removed(4)")
    join = driver.execute_script("return window.qrlfs.join(1)")
    shot = os.path.join(work, "diff.png")
    driver.save_screenshot(shot)
    _, _, size, rows = pixels(open(shot, "rb").read())
    for i, kind, wanted in ((3, "added", (26, 127, 55)), (1, "moved", (188, 76, 0)), (2, "changed", (130, 80, 223)),
                            (0, "unchanged", (31, 111, 235))):
        seen = colour_at(rows, size, *dot(driver, i))
        check(near(seen, wanted), "diff: the %s mark's dot is drawn in its colour %s" % (kind, seen))
    check(gone is not None and near(colour_at(rows, size, gone["x"], gone["y"]), (207, 34, 46)),
          "diff: the removed mark is drawn at its old place")
    # The kinds by shape too: a plus beside the added dot, a tick beside the changed one.
    for i, kind, wanted in ((3, "added", (26, 127, 55)), (2, "changed", (130, 80, 223))):
        x, y = dot(driver, i)
        beside = [colour_at(rows, size, x + 8 + dx, y - 8 + dy) for dx in range(-4, 5) for dy in range(-4, 5)]
        check(sum(near(c, wanted) for c in beside) >= 5, "diff: the %s mark has its shape beside its dot" % kind)
    along = [colour_at(rows, size, join["from"]["x"] + (join["to"]["x"] - join["from"]["x"]) * t / 20,
                       join["from"]["y"] + (join["to"]["y"] - join["from"]["y"]) * t / 20) for t in range(2, 18)]
    orange = [c for c in along if c[0] > c[1] + 60 and c[1] > c[2] + 20]
    check(len(orange) >= 4, "diff: a line joins the moved mark to its old place %s" % along)
    actions = ActionChains(driver)
    actions.w3c_actions.pointer_action.move_to_location(int(round(gone["x"])), int(round(gone["y"])))
    actions.perform()
    check(driver.find_element(By.ID, "tip").text.startswith("Removed: mark 4 of season1.ini.qrl"),
          "diff: pointing at the removed mark names it")


def main():
    work = tempfile.mkdtemp(prefix="qrlfs-html-")
    driver = browser()
    try:
        for checks in (example_checks, keyboard_checks, touch_checks, crowded_checks, density_checks,
                       picture_checks, many_problems_checks, control_checks, search_checks,
                       repeated_checks, largest_checks, hostile_checks, diff_checks):
            checks(driver, work)
    finally:
        driver.quit()
        shutil.rmtree(work, ignore_errors=True)
    print("%d checks failed" % len(failures))
    return 1 if failures else 0


sys.exit(main())
