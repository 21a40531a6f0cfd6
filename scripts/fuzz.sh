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
if [ ! -x "$bin" ] || [ -n "$(find src/core fuzz -newer "$bin" -name '*.[ch]*' | head -1)" ]; then
  echo "fuzz: building $bin"
  # NDEBUG as in the shipped DLL: toml++ 3.3's own debug assertion in parse_key
  # fires on a bad table-header key ("[+x]"), which release builds report as
  # a parse error (fuzz/regressions/table_header_bad_key_char.toml).
  clang++ -std=c++20 -O1 -g -DNDEBUG -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all \
    -DTOML_FLOAT_CHARCONV=1 -DTOML_HEADER_ONLY=1 -Isrc \
    fuzz/config_fuzz.cpp src/core/config.cpp src/core/rig_config.cpp src/core/toml_guard.cpp -o "$bin"
fi
if [ "${1:-}" = "--replay" ]; then
  shopt -s nullglob
  inputs=(fuzz/seeds/* fuzz/regressions/*)
  "$bin" -runs=0 "${inputs[@]}" 2>&1 | tail -3
  echo "fuzz: replayed ${#inputs[@]} inputs without a finding"
  exit 0
fi
seconds=${1:-${FUZZ_SECONDS:-600}}
echo "fuzz: running for ${seconds}s; findings go to $out/crashes (copy them to fuzz/regressions once fixed)"
"$bin" "$out/corpus" fuzz/seeds fuzz/regressions -max_total_time="$seconds" -print_final_stats=1 \
  -artifact_prefix="$out/crashes/" -close_fd_mask=2 2>&1 |
  grep -E 'stat::number_of_executed_units|stat::average_exec_per_sec|stat::peak_rss_mb|ERROR|SUMMARY|Done' || true
echo "fuzz: corpus holds $(ls "$out/corpus" | wc -l) inputs; crashes: $(ls "$out/crashes" | wc -l)"
[ -z "$(ls "$out/crashes")" ]
