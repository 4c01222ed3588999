#!/usr/bin/env bash
# The reader's test files for firmware are what their maker makes, and the
# reader (its stdio example) gives for each exactly what expected.txt says.
#
#   tests/reader/testfiles_test.sh CC SOURCE_DIR
set -euo pipefail
cc=$1
source=$2
files=$source/examples/reader/testfiles
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
python3 "$source/tests/reader/make_testfiles.py" "$dir/made"
diff -r "$files" "$dir/made" >&2 || { echo "the test files differ from what make_testfiles.py makes" >&2; exit 1; }
"$cc" -std=c99 -Wall -Wextra -Werror -I"$source/include" "$source/examples/reader/print_mark.c" \
  -o "$dir/print_mark"
failures=0 cases=0
run_case() {  # file index expected-block
  local got
  if got=$("$dir/print_mark" "$files/$1" "$2" 2>"$dir/err"); then :; else
    got="error: $(sed "s|^$files/$1: ||" "$dir/err")"
  fi
  cases=$((cases + 1))
  if [[ $got != "$3" ]]; then
    echo "FAIL $1 $2: got"$'\n'"$got"$'\n'"expected"$'\n'"$3" >&2
    failures=$((failures + 1))
  fi
}
name= index= block=
while IFS= read -r line; do
  [[ $line == '#'* ]] && continue
  if [[ $line == '== '* ]]; then
    [[ -n $name ]] && run_case "$name" "$index" "$block"
    read -r _ name index <<<"$line"
    block=
  else
    block+=${block:+$'\n'}$line
  fi
done <"$files/expected.txt"
run_case "$name" "$index" "$block"
((failures == 0)) || exit 1
echo "reader test files: $cases cases as expected.txt says"
