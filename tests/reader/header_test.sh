#!/usr/bin/env bash
# The reader's header compiles as firmware compiles it (C99, freestanding,
# every warning an error) and refers to no allocation function.
#
#   tests/reader/header_test.sh CC INCLUDE_DIR
set -euo pipefail
cc=$1
include=$2
dir=$(mktemp -d)
trap 'if [[ $BASHPID == "$$" ]]; then rm -rf "$dir"; fi' EXIT
printf '#define QRLFS_READER_IMPLEMENTATION\n#include "qrlfs_reader.h"\n' >"$dir/impl.c"
printf '#include "qrlfs_reader.h"\nint f(void) { return QRLFS_E_READ; }\n' >"$dir/plain.c"
for file in impl plain; do
  "$cc" -std=c99 -Wall -Wextra -Werror -pedantic -ffreestanding -I"$include" -c "$dir/$file.c" \
    -o "$dir/$file.o"
done
if nm "$dir/impl.o" | grep -Ew 'malloc|calloc|realloc|free'; then
  echo "the reader refers to an allocation function" >&2
  exit 1
fi
echo "header: C99 freestanding, no allocation"
