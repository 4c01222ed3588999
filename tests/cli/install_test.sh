#!/usr/bin/env bash
# Installs the build into a temporary prefix, runs an installed command, and
# renders every manual page: no warnings, and every option of the command's
# --help is named on its page. The installed programs are stripped, and each
# has a bash completion that completes its options.
#
#   tests/cli/install_test.sh BUILD_DIR
set -euo pipefail
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
"$prefix/bin/qrlfs" --version | grep -Eqx 'qrlfs [0-9]+\.[0-9]+\.[0-9]+'
for command in "$prefix"/bin/*; do
  name=$(basename "$command")
  page=$prefix/share/man/man1/$name.1
  [[ -f $page ]] || { echo "no manual page for $name"; exit 1; }
  warnings=$(groff -man -Tutf8 -ww -z "$page" 2>&1)
  [[ -z $warnings ]] || { echo "$page: $warnings"; exit 1; }
  man -l "$page" >/dev/null 2>&1 || { echo "man cannot show $page"; exit 1; }
  text=$(groff -man -Tascii "$page" 2>/dev/null | sed 's/.\x08//g')
  for section in NAME SYNOPSIS DESCRIPTION OPTIONS "EXIT STATUS" FILES EXAMPLES; do
    grep -q "^$section" <<<"$text" || { echo "$page: no $section section"; exit 1; }
  done
  for option in $("$command" --help | grep -Eo -- '--[a-z-]+' | sort -u); do
    grep -q -- "$option" <<<"$text" || { echo "$page does not name $option"; exit 1; }
  done
  if readelf -S "$command" | grep -q '\.debug_info'; then echo "$name is not stripped"; exit 1; fi
  completion=$prefix/share/bash-completion/completions/$name
  words=$(bash -c 'source "$1"; COMP_WORDS=("$2" --he); COMP_CWORD=1; "_${2//-/_}"; echo "${COMPREPLY[*]}"' \
          _ "$completion" "$name")
  [[ $words == --help ]] || { echo "$completion completes --he as '$words'"; exit 1; }
  echo "$name: installed stripped, page renders, every option named, completion works"
done
# The device-side reader: its header, found through pkg-config, compiles.
[[ -f $prefix/include/qrlfs_reader.h ]] || { echo "no installed qrlfs_reader.h"; exit 1; }
flags=$(PKG_CONFIG_PATH=$prefix/share/pkgconfig pkg-config --cflags qrlfs_reader)
printf '#include <qrlfs_reader.h>\nint main(void) { return qrlfs_count(0) == 0 ? 0 : 1; }\n' |
  cc -std=c99 $flags -fsyntax-only -x c - || { echo "the installed header does not compile"; exit 1; }
file -m "$prefix/share/misc/magic/qrlfs.magic" -b "$(dirname "$0")/../fixtures/convert/three.qrl" |
  grep -qx 'QRLFS mark file, 3 marks' || { echo "the installed magic does not name a mark file"; exit 1; }
for doc in reader/print_mark.c reader/format.md reader/testfiles/expected.txt reader/testfiles/good-3.qrl; do
  [[ -f $prefix/share/doc/qrlfs/$doc ]] || { echo "share/doc/qrlfs/$doc is not installed"; exit 1; }
done
echo "reader header, its example, pkg-config file and magic installed"
