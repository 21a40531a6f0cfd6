#!/usr/bin/env bash
# render-demo-picture.sh, as the demo calls it: a PNG of the example layout.
#   demo_picture_test.sh SOURCE_ROOT BUILD_DIR
set -euo pipefail
root=$1 build=$2
if ! command -v rsvg-convert >/dev/null; then
  echo "demo_picture_test: no rsvg-convert (Debian's librsvg2-bin); skipped"
  exit 77
fi
out=$(mktemp --suffix=.png)
trap 'rm -f "$out"' EXIT
BUILD=$build "$root/tools/wraparc-config/render-demo-picture.sh" "$out" "$root/docs/Wraparc.example.toml"
# PNG signature, then the IHDR's width and height (big-endian).
head -c 8 "$out" | od -An -tx1 | tr -d ' \n' | grep -qx '89504e470d0a1a0a' || { echo "not a PNG" >&2; exit 1; }
size=$(od -An -tu1 -j16 -N8 "$out" | awk '{print ($1*16777216+$2*65536+$3*256+$4) "x" ($5*16777216+$6*65536+$7*256+$8)}')
echo "demo_picture_test: $size"
[ "${size%x*}" -eq 1000 ] && [ "${size#*x}" -gt 600 ] || { echo "unexpected size $size" >&2; exit 1; }
