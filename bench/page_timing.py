"""What the page benchmarks share: a script that times a page's own work in
each frame, a percentile, and a map picture to draw under the marks."""
import os
import struct
import zlib


# Run before the page's own script: times every listener, animation frame and timer it
# sets, and notes, at each frame, the script time spent since the frame before.
INSTRUMENT = """
(() => {
  const spent = { t: 0 }, frames = [], keys = [];
  const timed = (f) => function (...a) { const t0 = performance.now(); try { return f.apply(this, a); } finally { spent.t += performance.now() - t0; } };
  const add = EventTarget.prototype.addEventListener;
  EventTarget.prototype.addEventListener = function (type, f, o) { return add.call(this, type, typeof f === "function" ? timed(f) : f, o); };
  const raf = window.requestAnimationFrame.bind(window), later = window.setTimeout.bind(window);
  window.requestAnimationFrame = (f) => raf(timed(f));
  window.setTimeout = (f, ms) => later(timed(f), ms);
  let key = null;
  add.call(window, "keydown", (e) => { key = e.timeStamp; }, true);
  const sample = (t) => { frames.push([t, spent.t]); spent.t = 0; if (key !== null) { keys.push(t - key); key = null; } raf(sample); };
  raf(sample);
  window.qrlfsBench = { frames, keys, reset() { frames.length = 0; keys.length = 0; spent.t = 0; } };
})();
"""


def percentile(values, p):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(round(p / 100 * (len(ordered) - 1))))] if ordered else float("nan")


def picture(work):
    """A 2000 x 1500 map picture of 50-pixel squares, to lie under the 8160 marks."""
    light, dark = bytes((230, 235, 225)) * 50, bytes((210, 235, 225)) * 50
    rows = b"".join(b"\0" + b"".join(light if (x + y // 50) % 2 else dark for x in range(40)) for y in range(1500))
    chunk = lambda kind, body: struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))
    path = os.path.join(work, "land.png")
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 2000, 1500, 8, 2, 0, 0, 0))
                + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))
    return path


