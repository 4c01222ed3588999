#!/usr/bin/env python3
"""Writes the reader's test files for firmware test suites, and what the
reader gives for each, into a directory.

    make_testfiles.py DIR

Each file is made here from its bytes, so that the set is exact and can be
made again: good files, and one of each kind of damage a card may hold.
expected.txt says, for each file and mark index, what print_mark (the
reader with stdio) prints: the mark, or the reader's error text.
"""
import os
import struct
import sys

MAGIC = b"QRLFS"


def head(count):
    return MAGIC + bytes(11) + struct.pack("<Q", count) + bytes(8)


def record(name, tel, info):
    return name.ljust(32, b"\0") + tel.ljust(31, b"\0") + info.ljust(192, b"\0")


def mark_file(marks):
    coords = b"".join(struct.pack("<ii", x, y) for x, y, *_ in marks)
    return head(len(marks)) + coords + b"".join(record(*texts) for _, _, *texts in marks)


GOOD = [(0, 0, b"Harbour Light", b"+44 1632 960 101", b"Lighthouse from 1871"),
        (-120, 45, b"Harbour Master's Office", b"+44 1632 960 102", b"Berth bookings"),
        (2147483647, -2147483648, "Caf\u00e9 M\u00fchle".encode(), b"1", b"UTF-8 texts pass as bytes")]
FILES = {
    # name: (bytes, what it shows)
    "good-3.qrl": (mark_file(GOOD), "three marks, extreme coordinates, a UTF-8 name"),
    "empty-0.qrl": (head(0), "a mark file of no marks: opens, and every index is out of range"),
    "header-cut.qrl": (head(3)[:20], "20 bytes: shorter than the 32-byte header"),
    "not-a-mark-file.qrl": (b"[MapInfo]\r\nMAP_NAME=x\r\nB=1\r\nGeoMark=1\r\n", "a description, not a mark file"),
    "count-too-big.qrl": (head(8161), "a mark count above 8160"),
    "cut-short.qrl": (mark_file(GOOD)[:32 + 24 + 255 * 2 + 100], "cut inside its last record"),
    "name-without-nul.qrl": (mark_file([(1, 2, b"A" * 32, b"t", b"i")])[:32 + 8] + b"A" * 32 + record(b"", b"t", b"i")[32:],
                             "a Name that fills its 32 bytes with no NUL: read as its first 31"),
    "bytes-after.qrl": (mark_file(GOOD[:1]) + b"junk after the last record", "bytes after the last record: read past"),
}
CASES = [("good-3.qrl", 0), ("good-3.qrl", 1), ("good-3.qrl", 2), ("good-3.qrl", 3),
         ("empty-0.qrl", 0), ("header-cut.qrl", 0), ("not-a-mark-file.qrl", 0),
         ("count-too-big.qrl", 0), ("cut-short.qrl", 0), ("name-without-nul.qrl", 0),
         ("bytes-after.qrl", 0)]
ERRORS = {  # file: the reader's error text, for the cases that fail
    ("good-3.qrl", 3): "no mark of that index",
    ("empty-0.qrl", 0): "no mark of that index",
    ("header-cut.qrl", 0): "the file is shorter than a mark file's header (empty, or cut)",
    ("not-a-mark-file.qrl", 0): "not a mark file (no \"QRLFS\" at its start)",
    ("count-too-big.qrl", 0): "more marks than a mark file holds",
    ("cut-short.qrl", 0): "the file is shorter than its mark count needs",
}


def expected(name, index):
    if (name, index) in ERRORS:
        return "error: %s\n" % ERRORS[(name, index)]
    data = FILES[name][0]
    count = struct.unpack("<Q", data[16:24])[0]
    x, y = struct.unpack("<ii", data[32 + 8 * index:40 + 8 * index])
    at = 32 + 8 * count + 255 * index
    def text(offset, size):
        field = data[at + offset:at + offset + size - 1]
        return field.split(b"\0")[0].decode("utf-8", "surrogateescape")
    return "X=%d Y=%d\nName=%s\nTel=%s\nInfo=%s\n" % (x, y, text(0, 32), text(32, 31), text(63, 192))


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    with open(os.path.join(out, "expected.txt"), "w", encoding="utf-8", newline="\n") as listing:
        listing.write("# What print_mark FILE INDEX prints for each test file (the reader with stdio):\n"
                      "# the mark, or \"error: \" and the reader's qrlfs_strerror text.\n")
        for name, index in CASES:
            listing.write("== %s %d\n%s" % (name, index, expected(name, index)))
    with open(os.path.join(out, "README"), "w", encoding="utf-8", newline="\n") as readme:
        readme.write("Test files for the device-side reader (qrlfs_reader.h), for a firmware test suite.\n"
                     "expected.txt says what the reader gives for each; the files:\n\n")
        for name, (data, what) in FILES.items():
            readme.write("  %-22s %6d bytes  %s\n" % (name, len(data), what))
    for name, (data, _) in FILES.items():
        with open(os.path.join(out, name), "wb") as f:
            f.write(data)


main()
