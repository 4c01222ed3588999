#!/usr/bin/env bash
# Builds the benchmarks and compares converting the largest map with a
# durable copy of its description, an INI-library peer and a no-parse floor
# in one interleaved run; then the load alone (one-pass against stateless
# lookups) unless QUICK=1.
#
#   bench/convert_vs_copy.sh [BUILD_DIR] [RUNS]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
runs=${2:-31}
cmake -S . -B "$build" >/dev/null
targets=(qrlfs qrlfs-dump qrlfs-import qrlfs-bench qrlfs-versus-copy qrlfs-floor)
peer=-
if cmake --build "$build" --target qrlfs-peer >/dev/null 2>&1; then peer=$build/bench/qrlfs-peer; fi
cmake --build "$build" -j"$(nproc)" --target "${targets[@]}" >/dev/null
"$build/bench/qrlfs-versus-copy" "$build/qrlfs" "$build/bench/qrlfs-floor" "$peer" "$runs" \
  "$build/qrlfs-import" "$build/qrlfs-dump"
if [[ ${QUICK:-} != 1 ]]; then
  "$build/bench/qrlfs-bench"
fi
