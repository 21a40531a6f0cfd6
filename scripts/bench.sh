#!/usr/bin/env bash
# Runs every benchmark program (build/*-bench.exe) under Wine and prints its figures.
set -euo pipefail
cd "$(dirname "$0")/.."
: "${BUILD:=build}"
source scripts/wine-env.sh
wine_temp_cleared
# llvmpipe rasterises different targets side by side on its threads, which
# flatters extra passes; with one thread work adds up as on one GPU queue.
export LP_NUM_THREADS=1
shopt -s nullglob
benches=("$BUILD"/${BENCH:-*}-bench.exe)  # BENCH=soak runs soak-bench.exe only
[ ${#benches[@]} -gt 0 ] || { echo "bench: no benchmarks built in $BUILD" >&2; exit 1; }
# Timings on a shared machine mean little without its load beside them.
echo "bench: machine load at the start: $(uptime)"
for b in "${benches[@]}"; do
  echo "== $(basename "$b")"
  root=$(pwd); (cd "$BUILD" && "$root/scripts/with-xvfb.sh" wine "$(basename "$b")" "$@")
done
echo "bench: machine load at the end: $(uptime)"
