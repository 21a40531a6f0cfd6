#!/usr/bin/env bash
# Fuzzes the configuration reader natively with libFuzzer, ASan and UBSan.
#   scripts/fuzz.sh [seconds]      fuzz for a while (default 600), print the figures
#   scripts/fuzz.sh --replay       run every seed and regression input once
set -euo pipefail
cd "$(dirname "$0")/.."
: "${BUILD:=build}"
out=$BUILD/fuzz
mkdir -p "$out/corpus" "$out/crashes"
bin=$out/config_fuzz
# The core target built by clang with the sanitizers (fuzz/CMakeLists.txt);
# make keeps it up to date.
cmake -S fuzz -B "$out/cmake" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=None >"$out/cmake.log" 2>&1 ||
  { tail -20 "$out/cmake.log" >&2; exit 1; }
cmake --build "$out/cmake" -j "$(nproc)" >>"$out/cmake.log" 2>&1 || { tail -40 "$out/cmake.log" >&2; exit 1; }
cp -p "$out/cmake/config_fuzz" "$bin"
if [ "${1:-}" = "--replay" ]; then
  shopt -s nullglob
  inputs=(fuzz/seeds/* fuzz/regressions/*)
  # -rss_limit_mb: the deep-key inputs must be refused cheaply, not parsed.
  "$bin" -runs=0 -rss_limit_mb=512 "${inputs[@]}" 2>&1 | tail -3
  echo "fuzz: replayed ${#inputs[@]} inputs without a finding"
  exit 0
fi
seconds=${1:-${FUZZ_SECONDS:-600}}
echo "fuzz: running for ${seconds}s; findings go to $out/crashes (copy them to fuzz/regressions once fixed)"
"$bin" "$out/corpus" fuzz/seeds fuzz/regressions -dict=fuzz/toml.dict -max_total_time="$seconds" -print_final_stats=1 \
  -artifact_prefix="$out/crashes/" -close_fd_mask=2 2>&1 |
  grep -E 'stat::number_of_executed_units|stat::average_exec_per_sec|stat::peak_rss_mb|ERROR|SUMMARY|Done' || true
echo "fuzz: corpus holds $(ls "$out/corpus" | wc -l) inputs; crashes: $(ls "$out/crashes" | wc -l)"
[ -z "$(ls "$out/crashes")" ]
