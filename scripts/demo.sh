#!/usr/bin/env bash
# The main job: the host under Wine with the plugin.
set -euo pipefail
cd "$(dirname "$0")/.."
: "${BUILD:=build}"
source scripts/wine-env.sh
demo=$BUILD/demo
mkdir -p "$demo/Plugins"
cp "$BUILD/Wraparc.dll" "$demo/Plugins/"
echo "demo: running the host with the plugin in $demo"
root=$(pwd); (cd "$demo" && "$root/scripts/with-xvfb.sh" wine "$root/$BUILD/wraparc-minihost.exe")
