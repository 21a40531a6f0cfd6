#!/usr/bin/env bash
# The layer check itself: a tree of good includes passes, and each bad line
# in the table fails it, named in its output.
set -uo pipefail
check=$(dirname "$0")/check_layers.sh
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
mkdir -p "$tree"/{core,frame,device}
printf '#include "core/a.h"\n' >"$tree/core/a.h"
printf '#include "core/a.h"\n#include "frame/b.h"\n' >"$tree/frame/b.cpp"
printf '#include "frame/b.h"\n' >"$tree/device/c.cpp"
"$check" "$tree" >/dev/null || { echo "check_layers_test: a good tree failed"; exit 1; }
failed=0
while IFS='|' read -r file line why; do
  cp -r "$tree" "$tree.case"
  printf '%s\n' "$line" >>"$tree.case/$file"
  out=$("$check" "$tree.case" 2>&1)
  rc=$?
  rm -rf "$tree.case"
  if [ $rc -eq 0 ] || ! grep -qF "$why" <<<"$out"; then
    echo "check_layers_test: $file with '$line' passed, or did not say '$why': $out"
    failed=1
  fi
done <<'CASES'
frame/b.cpp|#include "../device/c.h"|relative include
frame/b.cpp|#include "../core/a.h"|relative include
frame/b.cpp|#include "./b.h"|relative include
frame/b.cpp|#include "core/../device/c.h"|relative include
frame/b.cpp|#include "device/c.h"|frame includes device
core/a.h|#include "frame/b.h"|core includes frame
core/a.h|#include <windows.h>|core is pure
CASES
[ $failed -eq 0 ] && echo "check_layers_test: every bad include fails the check"
exit $failed
