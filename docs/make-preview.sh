#!/usr/bin/env bash
# Makes the pictures of the map page in the README, as headless Chromium
# draws them: docs/preview.png (the harbour example), docs/geo-preview.png
# (the town placed from GPS waypoints on its plan, with its control points), docs/overview-preview.png
# (8160 marks of a town, crowded in its centre and along its streets),
# docs/diff-preview.png (what changed between two seasons of the harbour),
# docs/repeated-preview.png (8160 marks of 192 names: the density stays, the
# names are one entry under Problems) and docs/picture-first-preview.png (a
# floor plan filling the view, a mark typed off it shown at the edge).
#
#   docs/make-preview.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp examples/harbour.ini "$work/"
"$build/qrlfs" -q "$work/harbour.ini"
"$build/qrlfs-dump" --format html --map-name "Port Aldwick Harbour" -o "$work/harbour.html" \
  "$work/harbour.ini.qrl"
chromium --headless --no-sandbox --disable-gpu --disable-quic --no-first-run \
  --disable-background-networking --disable-component-update --disable-sync --hide-scrollbars \
  --user-data-dir="$work/profile" --window-size=1100,900 --virtual-time-budget=5000 \
  --screenshot="$PWD/docs/preview.png" "file://$work/harbour.html" 2>/dev/null
"$build/qrlfs-import" --control examples/geo/control.csv --map-name Altstadt \
  -o "$work/altstadt.ini" examples/geo/altstadt.gpx 2>/dev/null
"$build/qrlfs" -q "$work/altstadt.ini"
"$build/qrlfs-dump" --format html --map-name Altstadt --background examples/geo/plan.png \
  --control examples/geo/control.csv -o "$work/altstadt.html" "$work/altstadt.ini.qrl" 2>/dev/null
chromium --headless --no-sandbox --disable-gpu --disable-quic --no-first-run \
  --disable-background-networking --disable-component-update --disable-sync --hide-scrollbars \
  --user-data-dir="$work/profile" --window-size=1100,900 --virtual-time-budget=5000 \
  --screenshot="$PWD/docs/geo-preview.png" "file://$work/altstadt.html" 2>/dev/null
shoot() {  # page picture
  chromium --headless --no-sandbox --disable-gpu --disable-quic --no-first-run \
    --disable-background-networking --disable-component-update --disable-sync --hide-scrollbars \
    --user-data-dir="$work/profile" --window-size=1100,900 --virtual-time-budget=5000 \
    --screenshot="$PWD/docs/$2" "file://$1" 2>/dev/null
}
# A town of 8160 marks, crowded in its centre and along its streets; NAMES distinct names (0: each its own).
town() {  # file names
  python3 - "$1" "$2" <<'PY'
import random, sys
random.seed(7)
names = int(sys.argv[2])
lines = ["[MapInfo]", "MAP_NAME=Nordstadt", "B=1", "GeoMark=1"]
taken = set()
for i in range(8160):
    r = random.random()
    if r < 0.45: x, y = random.gauss(0, 700), random.gauss(0, 500)
    elif r < 0.7: x, y = random.uniform(-9000, 9000), random.gauss(2500, 120)
    elif r < 0.85: x, y = random.gauss(-4000, 120), random.uniform(-6000, 6000)
    else: x, y = random.uniform(-9000, 9000), random.uniform(-6000, 6000)
    x, y = int(x), int(y)
    while names and (x, y) in taken: x += 1
    taken.add((x, y))
    lines += ["[GeoMark%d]" % i, "X=%d" % x, "Y=%d" % y, "Name=Hof %d" % (i % names if names else i), "Info=Hofladen", "Tel=%d" % i]
open(sys.argv[1], "w", newline="\r\n").write("\n".join(lines) + "\n")
PY
}
town "$work/town.ini" 0
"$build/qrlfs" -q "$work/town.ini" 2>/dev/null
"$build/qrlfs-dump" --format html --map-name Nordstadt -o "$work/town.html" "$work/town.ini.qrl"
shoot "$work/town.html" overview-preview.png
"$build/qrlfs-dump" --format csv -o "$work/marks.csv" "$work/harbour.ini.qrl"
sed -i -e '4a 60,-140,Boat Trip Kiosk,+44 1632 960 120,Tickets for the bay tours' \
  -e 's/^-120,45,/-180,45,/' -e '/^-55,/d' -e 's/^0,0,Harbour Light,/0,0,Harbour Lighthouse,/' \
  "$work/marks.csv"
"$build/qrlfs-import" -o "$work/season2.ini" "$work/marks.csv"
"$build/qrlfs-dump" --diff --format html --map-name "Port Aldwick Harbour" -o "$work/diff.html" \
  "$work/harbour.ini.qrl" "$work/season2.ini" || true
shoot "$work/diff.html" diff-preview.png
town "$work/repeated.ini" 192
"$build/qrlfs" -q "$work/repeated.ini" 2>/dev/null
"$build/qrlfs-dump" --format html --map-name Nordstadt -o "$work/repeated.html" "$work/repeated.ini.qrl"
shoot "$work/repeated.html" repeated-preview.png
python3 - "$work/plan.png" <<'PY'
import struct, sys, zlib
w, h = 400, 1000
rows = b"".join(b"\0" + b"".join(bytes((200, 205, 210)) if x % 100 < 4 or y % 100 < 4 else bytes((246, 244, 238))
                                   for x in range(w)) for y in range(h))
chunk = lambda k, b: struct.pack(">I", len(b)) + k + b + struct.pack(">I", zlib.crc32(k + b))
open(sys.argv[1], "wb").write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0))
                              + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))
PY
printf '[MapInfo]\nMAP_NAME=Floor plan\nB=1\nGeoMark=1\n[GeoMark0]\nX=20\nY=20\nName=Door\nInfo=a\nTel=1\n[GeoMark1]\nX=300\nY=40\nName=Desk\nInfo=b\nTel=2\n[GeoMark2]\nX=200\nY=700\nName=Lab\nInfo=c\nTel=3\n[GeoMark3]\nX=4000\nY=30\nName=Typo\nInfo=d\nTel=4\n' \
  >"$work/floor.ini"
"$build/qrlfs" -q "$work/floor.ini"
"$build/qrlfs-dump" --format html --map-name "Floor plan" --background "$work/plan.png" \
  -o "$work/floor.html" "$work/floor.ini.qrl"
shoot "$work/floor.html" picture-first-preview.png
echo "docs/preview.png, geo-preview.png, overview-preview.png, diff-preview.png, repeated-preview.png" \
  "and picture-first-preview.png written"
