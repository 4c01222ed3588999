#!/usr/bin/env bash
# Interrupts conversions of the largest map at random moments and checks what
# is left: the mark file must be the complete old one or the complete new
# one every time, and SIGINT and SIGTERM must leave no temporary file. Prints
# how many temporary files SIGKILL left (nothing can clean up after it).
#
#   tests/cli/kill_test.sh QRLFS [RUNS] [SIGNALS]
#   e.g. tests/cli/kill_test.sh build/qrlfs 1000 KILL
set -euo pipefail
qrlfs=$(realpath "$1")
runs=${2:-200}
read -r -a signals <<<"${3:-KILL INT TERM}"
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cd "$dir"

python3 - <<'PY'
with open("map.ini", "w", newline="\r\n") as f:
    f.write("[MapInfo]\nMAP_NAME=Largest\nB=1\nGeoMark=1\n")
    for i in range(8160):
        f.write(f"[GeoMark{i}]\nX={i * 7 - 30000}\nY={-i * 3}\nName=Mark number {i}\n"
                f"Info=Information text of mark {i}, long enough to be a real one.\nTel=+44 {i:06d}\n")
with open("small.ini", "w", newline="\r\n") as f:
    f.write("[MapInfo]\nB=1\nGeoMark=1\n[GeoMark0]\nX=1\nY=2\nName=Old\nInfo=Old\nTel=1\n")
PY
"$qrlfs" map.ini >/dev/null && mv map.ini.qrl new.qrl
"$qrlfs" small.ini >/dev/null && mv small.ini.qrl old.qrl

torn=0
declare -A leftovers=() sent=()
for ((i = 0; i < runs; i++)); do
  signal=${signals[i % ${#signals[@]}]}
  cp old.qrl map.ini.qrl
  "$qrlfs" map.ini >/dev/null &
  pid=$!
  sleep "0.0$((RANDOM % 50))"
  kill -s "$signal" "$pid" 2>/dev/null || true
  { wait "$pid"; } 2>/dev/null || true
  if ! cmp -s map.ini.qrl old.qrl && ! cmp -s map.ini.qrl new.qrl; then
    echo "run $i ($signal): the mark file is neither the old nor the new one; the directory holds:"
    ls -la "$dir" || true
    torn=$((torn + 1))
  fi
  left=$(find . -maxdepth 1 -name '.qrlfs-*' | wc -l)
  leftovers[$signal]=$((${leftovers[$signal]:-0} + left))
  sent[$signal]=$((${sent[$signal]:-0} + 1))
  find . -maxdepth 1 -name '.qrlfs-*' -delete
done

failed=$torn
for signal in "${signals[@]}"; do
  [[ -n ${sent[$signal]:-} ]] || continue
  echo "SIG$signal: ${sent[$signal]} runs, ${leftovers[$signal]} temporary files left"
  if [[ $signal != KILL ]]; then failed=$((failed + leftovers[$signal])); fi
done
echo "torn mark files: $torn"
((failed == 0))
