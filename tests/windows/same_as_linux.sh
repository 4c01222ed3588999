#!/usr/bin/env bash
# Runs the Windows commands under Wine and the Linux commands side by side on
# the same inputs and compares what each prints, writes and returns, byte
# for byte: a non-ASCII file name, every export, the import and back, marks
# from GPS and web maps placed and taken back, several sources into one map
# and new marks into a map in their places, wildcards and folders, errors,
# replacing an older file, and writing to the NUL device. Exits 77 (skipped)
# without the Linux build to compare with.
#
#   tests/windows/same_as_linux.sh WINDOWS_BUILD LINUX_BUILD EXAMPLE_INI
set -euo pipefail
windows=$1
linux=$2
example=$3
if [[ ! -x $linux/qrlfs ]]; then
  echo "same as linux: no Linux build at $linux; skipped"
  exit 77
fi
export WINEDEBUG=-all
wine=/usr/lib/wine/wine64
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/lin" "$work/win"
failures=0

# Runs one command line in both directories; $1 names the case, the rest is
# the command (its first word a command name) and its arguments.
both() {
  local name=$1 command=$2
  shift 2
  (cd "$work/lin" && set +e; "$linux/$command" "$@" >"../$name.lin.out" 2>"../$name.lin.err"
   echo $? >"../$name.lin.status")
  (cd "$work/win" && set +e; "$wine" "$windows/$command.exe" "$@" >"../$name.win.out" \
     2>"../$name.win.err" </dev/null
   echo $? >"../$name.win.status")
  compare "$name"
}

# Compares what the two runs of case $1 printed and returned.
compare() {
  local name=$1 part
  for part in out err status; do
    if ! cmp -s "$work/$name.lin.$part" "$work/$name.win.$part"; then
      echo "FAIL $name: standard ${part/status/exit status} differs (Linux, then Windows):" >&2
      diff <(od -c "$work/$name.lin.$part") <(od -c "$work/$name.win.$part") | head -n 20 >&2
      failures=$((failures + 1))
    fi
  done
}

# Compares a file both runs wrote.
same_file() {
  if ! cmp -s "$work/lin/$1" "$work/win/$1"; then
    echo "FAIL: $1 differs between Linux and Windows" >&2
    failures=$((failures + 1))
  fi
}

name='Mühle €.ini'
for dir in lin win; do cp "$example" "$work/$dir/$name"; done
both convert qrlfs "$name"
same_file "$name.qrl"
grep -q $'\r\r' "$work/convert.win.out" && { echo "FAIL: CR CR LF on standard output" >&2; failures=$((failures + 1)); }

# Replacing the older mark file leaves nothing else behind.
both replace qrlfs -q "$name"
same_file "$name.qrl"
listing=$(cd "$work/win" && ls -A)
[[ $listing == "$name"$'\n'"$name.qrl" ]] || {
  echo "FAIL: after replacing, the directory holds: $listing" >&2; failures=$((failures + 1)); }

for format in log ini csv json html; do
  both "dump-$format" qrlfs-dump --format "$format" -o "out.$format" "$name.qrl"
  same_file "out.$format"
done
both dump-stdout qrlfs-dump --format csv "$name.qrl"

# The spreadsheet's way back: CSV to a description, converted again, gives the same mark file.
both import qrlfs-import -o back.ini out.csv
same_file back.ini
both convert-back qrlfs -q back.ini
same_file back.ini.qrl
cmp -s "$work/win/back.ini.qrl" "$work/win/$name.qrl" || {
  echo "FAIL: dump, import and convert do not give the same mark file" >&2; failures=$((failures + 1)); }
printf 'X;Y;Name;Tel;Info\n1;2;Caf\xe9 M\xfchle \x80;5;\xa4\n' | tee "$work/lin/w.csv" >"$work/win/w.csv"
printf 'X;Y;Name;Tel;Info\n1;2;Caf\xe9;5;\x81\n' | tee "$work/lin/bad.csv" >"$work/win/bad.csv"
both import-1252 qrlfs-import --encoding windows-1252 w.csv
both import-8859-15 qrlfs-import --encoding iso-8859-15 w.csv
both import-not-utf8 qrlfs-import w.csv
both import-no-character qrlfs-import --encoding windows-1252 bad.csv
printf '\xff\xfeX\0;\0Y\0;\0N\0a\0m\0e\0;\0T\0e\0l\0;\0I\0n\0f\0o\0\n\x001\0;\x002\0;\0\xac\x20;\x005\0;\0=\xd8\x00\xde\n\0' |
  tee "$work/lin/u.csv" >"$work/win/u.csv"
both import-utf16 qrlfs-import u.csv

# Marks from GPS and web maps, placed on the picture, and back.
here=$(cd "$(dirname "$0")" && pwd)
for dir in lin win; do
  cp "$here/../fixtures/geo/"* "$here/../../examples/geo/"* "$work/$dir/"
done
printf 'Name;Lat;Lon;Tel;Info\r\nM\xfchle;48,1374;11,5755;1;\x80\r\n' | tee "$work/lin/geo.csv" >"$work/win/geo.csv"
printf '0.5\n0\n0\n-0.5\n1287480\n6131030\n' | tee "$work/lin/plan.pgw" >"$work/win/plan.pgw"
for source in altstadt.geojson museen.gpx stadtplan.kml; do
  both "geo-$source" qrlfs-import --control control.csv --picture plan.png "$source"
done
both geo-csv qrlfs-import --encoding windows-1252 --world plan.pgw geo.csv
both geo-import qrlfs-import --control control.csv -o altstadt.ini altstadt.gpx
# Several sources into one map, fields chosen, and new marks into the map in their places.
both geo-several qrlfs-import --control control.csv --info '{desc} · {cmt}' altstadt.geojson \
  museen.gpx stadtplan.kml
both geo-into qrlfs-import --into altstadt.ini -o merged.ini --review review.csv --control \
  control.csv museen.gpx
same_file merged.ini
same_file review.csv
grep -Eq '^(added|near-duplicate left out),' "$work/lin/review.csv" ||
  { echo "FAIL: the review lists no new mark" >&2; failures=$((failures + 1)); }
both geo-convert qrlfs -q altstadt.ini
# Workbooks and a KMZ, read as a spreadsheet program and a web map saved them.
for dir in lin win; do cp "$here/../../examples/sheets/"altstadt.* "$work/$dir/"; done
for workbook in altstadt.xlsx altstadt.ods altstadt.fods; do
  both "workbook-$workbook" qrlfs-import --info '{Beschreibung} · seit {Seit}' -o "$workbook.ini" \
    "$workbook"
  same_file "$workbook.ini"
done
both kmz qrlfs-import --control control.csv tipps.kmz
for format in geojson gpx kml; do
  both "geo-back-$format" qrlfs-dump --format "$format" --control control.csv altstadt.ini.qrl
done

# A spreadsheet in the code page of its language, read without naming it.
for dir in lin win; do
  printf 'X;Y;Name;Tel;Info\r\n' >"$work/$dir/pl.csv"
  for i in $(seq 40); do
    printf '%s;2;Muzeum \x8cl\xb9skie %s;1;\x8fr\xf3d\xb3o, \x9cwi\xb9tynia\r\n' "$i" "$i" >>"$work/$dir/pl.csv"
  done
done
both detected qrlfs-import pl.csv

# A folder of maps in one run, and what changed between two versions.
for dir in lin win; do
  mkdir -p "$work/$dir/maps" "$work/$dir/card"
  cp "$example" "$work/$dir/maps/Süd.ini"
  sed 's/^X=-120/X=-180/; s/^Name=Harbour Light/Name=Leuchtturm/' "$example" >"$work/$dir/maps/Nord.ini"
done
both each qrlfs --each --output-dir card maps/Süd.ini maps/Nord.ini maps/absent.ini
same_file "card/Süd.ini.qrl"
same_file "card/Nord.ini.qrl"
for format in text json html; do
  both "diff-$format" qrlfs-dump --diff --format "$format" card/Süd.ini.qrl maps/Nord.ini
done

# Wildcards, which the shell expands on Linux and the command itself on
# Windows (where no shell does), and a folder given whole.
(cd "$work/lin" && set +e; LC_ALL=C "$linux/qrlfs" --each --check maps/*.ini >../glob.lin.out \
   2>../glob.lin.err; echo $? >../glob.lin.status)
(cd "$work/win" && set +e; "$wine" "$windows/qrlfs.exe" --each --check 'maps/*.ini' \
   >../glob.win.out 2>../glob.win.err </dev/null; echo $? >../glob.win.status)
compare glob
grep -q 'Reading maps/Nord.ini' "$work/glob.win.out" ||
  { echo "FAIL: maps/*.ini expanded to nothing on Windows" >&2; failures=$((failures + 1)); }
both folder qrlfs --each --check maps

# What goes wrong is said the same way.
both missing qrlfs nowhere.ini
both usage qrlfs --no-such-option "$name"
both output-is-input qrlfs -o "$name" "$name"
printf '[Setting]\r\nMapName=x\r\n[GeoMark0]\r\nX=+7\r\n' | tee "$work/lin/slip.ini" >"$work/win/slip.ini"
both strict qrlfs --strict slip.ini

# The NUL device is written in place, as /dev/null is on Linux.
(cd "$work/win" && "$wine" "$windows/qrlfs-dump.exe" --format json -o NUL "$name.qrl" </dev/null) ||
  { echo "FAIL: writing to NUL" >&2; failures=$((failures + 1)); }

if ((failures > 0)); then
  echo "same as linux: $failures differences" >&2
  exit 1
fi
echo "same as linux: every output, file and exit status alike"
