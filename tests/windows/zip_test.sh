#!/usr/bin/env bash
# Makes the Windows .zip with cpack, checks that it holds the three commands
# (stripped), the README and the example, and converts the example with the
# unpacked qrlfs.exe under Wine.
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
expected=$(for file in README.md harbour.ini qrlfs-dump.exe qrlfs-import.exe qrlfs.exe; do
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
echo "zip: $(basename "$zip") holds the commands, README and example, and converts it"
