#!/usr/bin/env python3
"""The format as tools read it: docs/qrlfs.ksy, compiled by the Kaitai Struct
compiler from npm and run with Debian's python3-kaitaistruct, and the file(1)
magic entry docs/qrlfs.magic, agree with qrlfs-dump --format json on files
that qrlfs writes; a file cut short is refused.

    format_test.py BUILD_DIR DOCS_DIR CACHE_DIR
"""
import importlib.util
import json
import os
import random
import subprocess
import sys
import tempfile

import yaml

build, docs, cache = sys.argv[1:4]
COMPILER = "0.10.0"  # the version whose generated code python3-kaitaistruct runs


def compile_ksy(work):
    """The Python parser the compiler makes of the .ksy."""
    modules = os.path.join(cache, "node_modules", "kaitai-struct-compiler")
    if not os.path.isdir(modules):
        os.makedirs(cache, exist_ok=True)
        subprocess.run(["npm", "install", "--silent", "--no-audit", "--no-fund", "--prefix", cache,
                        "kaitai-struct-compiler@" + COMPILER], check=True)
    with open(os.path.join(docs, "qrlfs.ksy")) as f:
        ksy = yaml.safe_load(f)
    script = """
const Compiler = require(process.argv[1]);
const ksy = JSON.parse(require("fs").readFileSync(0, "utf8"));
new Compiler().compile("python", ksy, null, false).then(files => {
  for (const [name, text] of Object.entries(files)) require("fs").writeFileSync(process.argv[2] + "/" + name, text);
}).catch(e => { console.error(e); process.exit(1); });
"""
    subprocess.run(["node", "-e", script, modules, work], input=json.dumps(ksy), text=True,
                   check=True)
    spec = importlib.util.spec_from_file_location("qrlfs", os.path.join(work, "qrlfs.py"))
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module.Qrlfs


def description(rng, n):
    words = ["Pier", "Inn", "Caf\u00e9", "M\u00fchle", "\u6e2f", "Stra\u00dfe", "Tower 7"]
    text = "[MapInfo]\nMAP_NAME=Test\nB=1\nGeoMark=1\n"
    for i in range(n):
        text += (f"[GeoMark{i}]\nX={rng.randint(-2**31, 2**31 - 1)}\nY={rng.randint(-9999, 9999)}\n"
                 f"Name={rng.choice(words)} {i}\nInfo={' '.join(rng.choices(words, k=rng.randint(1, 12)))}\n"
                 f"Tel=+44 {rng.randint(1000, 9999)}\n")
    return text


def main():
    failures = 0
    rng = random.Random(25)
    with tempfile.TemporaryDirectory() as work:
        Qrlfs = compile_ksy(work)
        for case in range(12):
            n = [1, 2, 3, 100, 8160][case] if case < 5 else rng.randint(1, 60)
            path = os.path.join(work, f"m{case}.ini")
            with open(path, "w", encoding="utf-8") as f:
                f.write(description(rng, n))
            subprocess.run([os.path.join(build, "qrlfs"), "-q", path], check=True)
            qrl = path + ".qrl"
            dumped = json.loads(subprocess.run(
                [os.path.join(build, "qrlfs-dump"), "--format", "json", qrl],
                check=True, capture_output=True, text=True).stdout)["marks"]
            parsed = Qrlfs.from_file(qrl)
            got = [{"index": i, "x": p.x, "y": p.y, "name": t.name, "tel": t.tel, "info": t.info}
                   for i, (p, t) in enumerate(zip(parsed.positions, parsed.texts))]
            if got != dumped or parsed.count != n:
                failures += 1
                print(f"FAILED: the .ksy reads {qrl} otherwise than the dump")
            magic = subprocess.run(["file", "-b", "-m", os.path.join(docs, "qrlfs.magic"), qrl],
                                   capture_output=True, text=True).stdout.strip()
            if magic != f"QRLFS mark file, {n} mark{'' if n == 1 else 's'}":
                failures += 1
                print(f"FAILED: file(1) says {magic!r} of {qrl}")
        with open(qrl, "rb") as f:
            cut = f.read()[:-1]
        # file(1) names a file shorter than its count needs, or than the header, as cut short.
        for size, said in ((len(cut), f"QRLFS mark file, {n} marks, cut short"),
                           (20, "QRLFS mark file, cut short")):
            with open(qrl + ".cut", "wb") as f:
                f.write(cut[:size])
            magic = subprocess.run(["file", "-b", "-m", os.path.join(docs, "qrlfs.magic"),
                                    qrl + ".cut"], capture_output=True, text=True).stdout.strip()
            if magic != said:
                failures += 1
                print(f"FAILED: file(1) says {magic!r} of a file cut to {size} bytes")
        try:
            Qrlfs.from_bytes(cut)
            failures += 1
            print("FAILED: the .ksy reads a file cut by one byte")
        except Exception:
            pass
    print(f"format: {12 * 2 + 3 - failures} passed, {failures} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
