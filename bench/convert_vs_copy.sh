#!/usr/bin/env bash
# Builds the benchmarks and measures every command against its own floor and
# a durable copy of its output, on the temporary directory's file system and
# on tmpfs, in one interleaved run; then the converter against cp and an
# INI-library peer, on hard shapes (unless QUICK=1), and the load alone
# (one-pass against stateless lookups, unless QUICK=1).
#
#   bench/convert_vs_copy.sh [BUILD_DIR] [RUNS]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
runs=${2:-31}
cmake -S . -B "$build" >/dev/null
targets=(qrlfs qrlfs-dump qrlfs-import qrlfs-bench qrlfs-versus-copy qrlfs-floor)
cmake --build "$build" --target qrlfs-peer >/dev/null 2>&1 || true
cmake --build "$build" -j"$(nproc)" --target "${targets[@]}" >/dev/null
dirs=("${TMPDIR:-/tmp}")
if [[ -d /dev/shm ]]; then dirs+=(/dev/shm); fi
"$build/bench/qrlfs-versus-copy" "$build" "$runs" "${dirs[@]}"
if [[ ${QUICK:-} != 1 ]]; then
  "$build/bench/qrlfs-bench"
fi
