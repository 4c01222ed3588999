#!/usr/bin/env bash
# Makes the Windows .zip with cpack, checks that it holds the four commands
# (stripped), the README and the examples, converts the example with the
# unpacked qrlfs.exe under Wine, and imports the geographic one as the
# README does.
#
#   tests/windows/zip_test.sh WINDOWS_BUILD
set -euo pipefail
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
(cd "$work" && cpack -G ZIP --config "$build/CPackConfig.cmake" >/dev/null)
zip=$(ls "$work"/qrlfs-*-windows-x86_64.zip)
folder=$(basename "$zip" .zip)
listed=$(unzip -Z1 "$zip" | grep -v '/$' | sort)
expected=$(for file in README.md harbour.ini qrlfs-dump.exe qrlfs-edit.exe qrlfs-import.exe qrlfs.exe \
    examples/geo/altstadt.gpx examples/geo/tipps.kmz examples/geo/control.csv examples/geo/plan.png \
    examples/sheets/altstadt.xlsx examples/sheets/altstadt.ods; do
  echo "$folder/$file"; done | sort)
if [[ $listed != "$expected" ]]; then
  printf 'zip test: %s holds\n%s\nnot\n%s\n' "$zip" "$listed" "$expected" >&2
  exit 1
fi
unzip -q "$zip" -d "$work"
if x86_64-w64-mingw32-objdump -h "$work/$folder/qrlfs.exe" | grep -q '\.debug_info'; then
  echo "zip test: qrlfs.exe is not stripped" >&2
  exit 1
fi
(cd "$work/$folder" && WINEDEBUG=-all /usr/lib/wine/wine64 ./qrlfs.exe -q harbour.ini </dev/null)
[[ -s $work/$folder/harbour.ini.qrl ]]
(cd "$work/$folder" && WINEDEBUG=-all /usr/lib/wine/wine64 ./qrlfs-import.exe --control \
   examples/geo/control.csv --picture examples/geo/plan.png -o altstadt.ini \
   examples/geo/altstadt.gpx </dev/null 2>/dev/null)
grep -q '^Name=' "$work/$folder/altstadt.ini"
(cd "$work/$folder" && WINEDEBUG=-all /usr/lib/wine/wine64 ./qrlfs-import.exe -o sheet.ini \
   examples/sheets/altstadt.xlsx </dev/null 2>/dev/null)
grep -q '^Name=Rathaus' "$work/$folder/sheet.ini"
# The workbench starts on its own: its first line is the page's address.
(cd "$work/$folder" && WINEDEBUG=-all exec /usr/lib/wine/wine64 ./qrlfs-edit.exe --no-open harbour.ini \
   </dev/null >edit.txt 2>/dev/null) &
editing=$!
for _ in $(seq 200); do grep -q '^Open' "$work/$folder/edit.txt" 2>/dev/null && break; sleep 0.1; done
kill "$editing" 2>/dev/null || true
grep -q '^Open http://127.0.0.1:[0-9]*/#[0-9a-f]\{32\}' "$work/$folder/edit.txt"
echo "zip: $(basename "$zip") holds the commands, README and examples, converts and imports them, and serves the workbench"
