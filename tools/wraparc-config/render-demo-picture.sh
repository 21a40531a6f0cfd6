#!/usr/bin/env bash
# Draws a configuration's layout to PNG for the README: wraparc-config's SVG
# picture, rasterised with rsvg-convert or ImageMagick's convert (which needs
# librsvg's rsvg-convert as its SVG delegate on Debian).
#   tools/wraparc-config/render-demo-picture.sh OUT.png CONFIG.toml [check options, e.g. --resolution 2560x1440]
# BUILD names the build folder (default build); the native build/wraparc-config is used.
# Exit status 0 when the PNG was written, also when the check found warnings.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
if [ $# -lt 2 ]; then
  echo "usage: $0 OUT.png CONFIG.toml [check options]" >&2
  exit 2
fi
out=$1 config=$2
shift 2
: "${BUILD:=build}"
case $BUILD in /*) build=$BUILD ;; *) build=$root/$BUILD ;; esac
tool=$build/wraparc-config
[ -x "$tool" ] || { echo "render-demo-picture: $tool is missing; run make first" >&2; exit 1; }

svg=$(mktemp --suffix=.svg)
trap 'rm -f "$svg"' EXIT
status=0
"$tool" check "$config" --picture "$svg" "$@" >/dev/null || status=$?
if [ "$status" -gt 1 ] || [ ! -s "$svg" ]; then
  echo "render-demo-picture: $config cannot be used:" >&2
  "$tool" check "$config" "$@" >&2 || true
  exit 1
fi
if command -v rsvg-convert >/dev/null; then
  rsvg-convert --background-color=white -o "$out" "$svg"
elif [ -x /usr/bin/convert ]; then
  /usr/bin/convert "$svg" "$out"
else
  echo "render-demo-picture: no SVG rasteriser (install Debian's librsvg2-bin)" >&2
  exit 1
fi
[ -s "$out" ] || { echo "render-demo-picture: $out was not written" >&2; exit 1; }
echo "render-demo-picture: wrote $out from $config"
