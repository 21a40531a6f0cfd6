#!/usr/bin/env bash
# Builds the configuration code natively: g++ compiles and runs the native
# check, clang++ compiles the code as the fuzzer will.
# Usage: native_build.sh <source root> <third-party include folder> <output folder>
set -euo pipefail
root=$1 third_party=$2 out=$3
mkdir -p "$out"
flags=(-std=c++20 -Wall -Wextra -Werror -DTOML_FLOAT_CHARCONV=1 -DTOML_HEADER_ONLY=1
       -I"$root/src" -isystem "$third_party")
config="$root/src/core/config.cpp"
clang++ "${flags[@]}" -fsyntax-only "$config" "$root/src/core/rig_config.cpp" "$root/src/core/toml_guard.cpp" "$root/src/core/user_message_native.cpp" &
clang=$!
g++ "${flags[@]}" -O1 -o "$out/config_native_check" "$config" "$root/src/core/rig_config.cpp" "$root/src/core/toml_guard.cpp" "$root/tests/config/config_native_check.cpp"
wait "$clang"
"$out/config_native_check"
