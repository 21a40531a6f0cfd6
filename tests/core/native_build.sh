#!/usr/bin/env bash
# Builds the pure core and its tests natively with g++ and GoogleTest's
# sources, then runs them. GoogleTest is compiled once per output folder.
# Usage: native_build.sh <source root> <third-party include folder> <output folder>
set -euo pipefail
root=$1 third_party=$2 out=$3
gtest=/usr/src/googletest/googletest
mkdir -p "$out"
if [ ! -f "$out/gtest.a" ]; then
  g++ -std=c++20 -O1 -isystem "$gtest/include" -I"$gtest" -c "$gtest/src/gtest-all.cc" -o "$out/gtest-all.o"
  g++ -std=c++20 -O1 -isystem "$gtest/include" -c "$gtest/src/gtest_main.cc" -o "$out/gtest_main.o"
  ar rcs "$out/gtest.a.tmp" "$out/gtest-all.o" "$out/gtest_main.o"
  mv "$out/gtest.a.tmp" "$out/gtest.a"
fi
g++ -std=c++20 -Wall -Wextra -Werror -O1 -I"$root/src" -isystem "$third_party" -isystem "$gtest/include" \
    -o "$out/rig_native_test" "$root/src/core/rig.cpp" "$root/tests/core/rig_test.cpp" "$out/gtest.a" -pthread
"$out/rig_native_test"
