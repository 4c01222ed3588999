#!/usr/bin/env bash
# A command that converts nothing maps no memory for a map: --version and
# --help of every command ask for no huge pages, nor does the conversion of
# a map of a few marks, while that of a large map does; and no command
# carries fixed tables (bss under 256 KiB).
#
#   tests/cli/startup_test.sh BUILD_DIR EXAMPLE_INI [SANITIZED]
set -euo pipefail
build=$1
example=$2
sanitized=${3:-0}  # 1: the sanitizers' runtimes bring tables of their own
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT

huge_pages() {  # how many regions the command asks to be huge pages
  strace -f -e trace=madvise -o "$dir/trace" "$@" >/dev/null
  grep -c MADV_HUGEPAGE "$dir/trace" || true
}

for command in qrlfs qrlfs-dump qrlfs-import; do
  bss=$(size "$build/$command" | awk 'NR == 2 { print $3 }')
  if ((sanitized != 1 && bss >= 256 * 1024)); then
    echo "$command has $bss bytes of bss: fixed tables linked in" >&2
    exit 1
  fi
  for option in --version --help; do
    n=$(huge_pages "$build/$command" "$option")
    if [[ $n != 0 ]]; then
      echo "$command $option asks for $n huge-page regions" >&2
      exit 1
    fi
  done
done
cp "$example" "$dir/small.ini"
n=$(huge_pages "$build/qrlfs" -q "$dir/small.ini")
if [[ $n != 0 ]]; then
  echo "the conversion of the example asks for $n huge-page regions" >&2
  exit 1
fi
{
  printf '[MapInfo]\nMAP_NAME=Large\nB=1\nGeoMark=1\n'
  for ((i = 0; i < 4000; i++)); do
    printf '[GeoMark%d]\nX=%d\nY=%d\nName=Mark %d\nInfo=Quay %d\nTel=+44 1632 960000\n' \
      "$i" "$i" "$i" "$i" "$i"
  done
} >"$dir/large.ini"
n=$(huge_pages "$build/qrlfs" -q "$dir/large.ini")
if [[ $n == 0 ]]; then
  echo "the conversion of 4000 marks asks for no huge pages: the checks above prove nothing" >&2
  exit 1
fi
echo "startup: no huge pages without a map or for a few marks, $n for 4000"
