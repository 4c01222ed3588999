#!/usr/bin/env python3
"""The map page in a real browser (headless Chromium).

    html_browser_test.py QRLFS QRLFS_DUMP EXAMPLE_INI

Checks, after the page's scripts ran: one data-mark element per mark for the
example and for an 8160-mark map; a page of hostile texts holds no element
that came from a text and shows the texts literally; a screenshot of the
example is not blank.
"""
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import zlib

QRLFS, DUMP, EXAMPLE = sys.argv[1:4]
CHROMIUM = shutil.which("chromium") or shutil.which("chromium-browser")
failures = []


def check(ok, what):
    print(("ok   " if ok else "FAIL ") + what)
    if not ok:
        failures.append(what)


def chromium(work, *args):
    profile = tempfile.mkdtemp(dir=work)
    command = [CHROMIUM, "--headless", "--no-sandbox", "--disable-gpu", "--disable-quic",
               "--no-first-run", "--disable-background-networking", "--disable-component-update",
               "--disable-sync", "--hide-scrollbars", "--user-data-dir=" + profile,
               "--window-size=1200,1100", "--virtual-time-budget=20000", *args]
    result = subprocess.run(command, capture_output=True, timeout=240)
    return result.stdout.decode("utf-8", "replace")


def page(work, name, *dump_args):
    path = os.path.join(work, name + ".html")
    subprocess.run([DUMP, "--format", "html", "-o", path, *dump_args], check=True)
    return path


# Loads the page in a frame, then searches, zooms and points at a dot the way
# a user would, and writes what happened into its own body.
DRIVER = """<!DOCTYPE html><html><body><iframe id="f" src="PAGE" width="1100" height="900"></iframe>
<pre id="out"></pre><script>
const out = [];
const frame = document.getElementById("f");
frame.addEventListener("load", () => setTimeout(() => {
  const d = frame.contentDocument, w = frame.contentWindow;
  const search = d.getElementById("search");
  search.value = "anchor";
  search.dispatchEvent(new w.Event("input"));
  out.push("matches=" + d.querySelectorAll("circle.match").length);
  out.push("match=" + d.querySelector("circle.match").getAttribute("data-mark"));
  out.push("rows=" + [...d.querySelectorAll("#rows tr")].filter((r) => !r.hidden).length);
  const dots = d.getElementById("dots"), before = dots.getAttribute("transform");
  const plot = d.getElementById("plot").getBoundingClientRect();
  d.getElementById("plot").dispatchEvent(new w.WheelEvent("wheel", {deltaY: -400, clientX: plot.left + 300,
      clientY: plot.top + 200, bubbles: true, cancelable: true}));
  setTimeout(() => {
    out.push("zoomed=" + (dots.getAttribute("transform") !== before));
    const dot = d.querySelector('circle[data-mark="8"]');
    dot.dispatchEvent(new w.PointerEvent("pointerover", {bubbles: true, clientX: 10, clientY: 10}));
    out.push("tip=" + d.getElementById("tip").textContent.split("\\n")[0]);
    out.push("tipname=" + d.getElementById("tip").textContent.includes("The Anchor Inn"));
    document.getElementById("out").textContent = "RESULT " + out.join(" ") + " END";
  }, 300);
}, 500));
</script></body></html>"""


def marks_in(dom):
    return len(re.findall(r'<circle[^>]* data-mark="\d+"', dom))


def mark_file(marks):
    """A mark file of (x, y, name, tel, info) byte strings, as another program might write it."""
    head = b"QRLFS" + bytes(11) + struct.pack("<Q", len(marks)) + bytes(8)
    coords = b"".join(struct.pack("<ii", x, y) for x, y, *_ in marks)
    texts = b"".join(n.ljust(32, b"\0") + t.ljust(31, b"\0") + i.ljust(192, b"\0")
                     for _, _, n, t, i in marks)
    return head + coords + texts


def not_blank(png):
    """True when the screenshot has more than a handful of distinct byte values."""
    with open(png, "rb") as f:
        data = f.read()
    idat, at = b"", 8
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        if kind == b"IDAT":
            idat += data[at + 8:at + 8 + length]
        at += 12 + length
    return len(set(zlib.decompress(idat))) > 20


def main():
    if CHROMIUM is None:
        print("chromium is not installed (scripts/install-deps installs it)")
        return 1
    work = tempfile.mkdtemp(prefix="qrlfs-html-")
    try:
        example = os.path.join(work, "harbour.ini")
        shutil.copy(EXAMPLE, example)
        subprocess.run([QRLFS, "-q", example], check=True)
        html = page(work, "harbour", "--map-name", "Port Aldwick Harbour", example + ".qrl")
        dom = chromium(work, "--dump-dom", "file://" + html)
        check(marks_in(dom) == 12, "example: 12 data-mark dots (found %d)" % marks_in(dom))
        check("Harbour Light" in dom and "<tr" in dom, "example: the table of marks is there")
        shot = os.path.join(work, "harbour.png")
        chromium(work, "--screenshot=" + shot, "file://" + html)
        check(os.path.exists(shot) and not_blank(shot), "example: the screenshot is not blank")
        driver = os.path.join(work, "driver.html")
        with open(driver, "w") as f:
            f.write(DRIVER.replace("PAGE", "harbour.html"))
        dom = chromium(work, "--allow-file-access-from-files", "--dump-dom", "file://" + driver)
        result = re.search(r"RESULT (.*) END", dom)
        result = result.group(1) if result else "no result: " + dom[-300:]
        print("   interaction: " + result)
        check("matches=1 match=8 rows=1" in result, "example: searching filters the table and highlights the dot")
        check("zoomed=true" in result, "example: the wheel zooms the plot")
        check("tip=Mark 8 tipname=true" in result, "example: pointing at a dot shows its mark")

        largest = os.path.join(work, "largest.ini")
        with open(largest, "w", newline="\r\n") as f:
            f.write("[MapInfo]\nB=1\nGeoMark=1\n")
            for i in range(8160):
                f.write("[GeoMark%d]\nX=%d\nY=%d\nName=Mark %d\nInfo=Info %d\nTel=%d\n"
                        % (i, (i * 7919) % 20000 - 10000, (i * 104729) % 15000, i, i, i))
        subprocess.run([QRLFS, "-q", largest], check=True)
        html = page(work, "largest", largest + ".qrl")
        started = time.monotonic()
        dom = chromium(work, "--dump-dom", "file://" + html)
        seconds = time.monotonic() - started
        check(marks_in(dom) == 8160, "8160 marks: 8160 data-mark dots (found %d)" % marks_in(dom))
        print("8160 marks: page %d bytes, opened and drawn by chromium in %.1f s"
              % (os.path.getsize(html), seconds))

        hostile = [
            (1, 2, b"<script>alert(0)</script>", b"</script><b id=injected>", b"a & b"),
            (3, 4, b"<img src=x onerror=alert(1)>", b"\"quoted\" 'single'", b"<svg onload=alert(2)>"),
            (5, 6, b"Bad \xff byte", b"\xc3(", b"]]></script><!--"),
        ]
        path = os.path.join(work, "hostile.qrl")
        with open(path, "wb") as f:
            f.write(mark_file(hostile))
        html = page(work, "hostile", path)
        dom = chromium(work, "--dump-dom", "file://" + html)
        check(marks_in(dom) == 3, "hostile: 3 data-mark dots")
        check(len(re.findall(r"<script\b", dom)) == 2, "hostile: no script element from a text")
        check(not re.search(r"<(img|b|svg onload)\b", dom) and 'id="injected"' not in dom,
              "hostile: no element from a text")
        check("&lt;img src=x onerror=alert(1)&gt;" in dom and "&lt;script&gt;" in dom,
              "hostile: the texts appear literally")
        check("Bad \ufffd byte" in dom, "hostile: invalid UTF-8 shows U+FFFD")
    finally:
        shutil.rmtree(work, ignore_errors=True)
    print("%d checks failed" % len(failures))
    return 1 if failures else 0


sys.exit(main())
