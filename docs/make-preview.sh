#!/usr/bin/env bash
# Makes docs/preview.png and docs/geo-preview.png: the bundled examples' map
# pages (the harbour, and the town placed from GPS waypoints on its plan), as
# headless Chromium draws them.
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
  -o "$work/altstadt.html" "$work/altstadt.ini.qrl"
chromium --headless --no-sandbox --disable-gpu --disable-quic --no-first-run \
  --disable-background-networking --disable-component-update --disable-sync --hide-scrollbars \
  --user-data-dir="$work/profile" --window-size=1100,900 --virtual-time-budget=5000 \
  --screenshot="$PWD/docs/geo-preview.png" "file://$work/altstadt.html" 2>/dev/null
echo "docs/preview.png and docs/geo-preview.png written"
