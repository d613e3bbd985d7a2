#!/bin/sh
# Runs the speed benchmarks: configures an optimized host build without
# sanitizers in <build>/bench (TOLVEX_BUILD moves <build>, as for
# tools/build.sh) with the benchmarks switched on, builds them and runs every
# benchmark program found there. Each prints its ratio against a peer.
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
build=${TOLVEX_BUILD:-$top/build}/bench
cmake -S "$top" -B "$build" -DTOLVEX_BENCH=ON -DTOLVEX_SANITIZE=OFF -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j "${JOBS:-2}" --target benchmarks
for program in "$build"/benchmarks/*; do
    [ -f "$program" ] && [ -x "$program" ] || continue
    echo "== $(basename "$program")"
    "$program"
done
