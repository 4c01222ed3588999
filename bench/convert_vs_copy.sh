#!/usr/bin/env bash
# Builds the benchmarks and compares converting the largest map with a
# durable copy of its description, then the load alone (one-pass against
# stateless lookups).
#
#   bench/convert_vs_copy.sh [BUILD_DIR] [RUNS]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
runs=${2:-31}
cmake -S . -B "$build" >/dev/null
cmake --build "$build" -j"$(nproc)" --target qrlfs qrlfs-bench qrlfs-versus-copy qrlfs-floor >/dev/null
"$build/bench/qrlfs-versus-copy" "$build/qrlfs" "$build/bench/qrlfs-floor" "$runs"
if [[ ${QUICK:-} != 1 ]]; then
  "$build/bench/qrlfs-bench"
fi
