#!/usr/bin/env bash
# make demo: the simulated game under Wine on its own display, three times:
# with the plugin on three 640x360 screens side by side, the same with the
# screens as a measured rig of monitors turned 45 degrees, alone, and on the
# plugin's settings page; then the rig with its side frames set wrong in the
# file, under the alignment overlay, before and after tuning them with the
# keys. Writes build/demo/{wraparc-demo,wraparc-rig,host-alone,menu,layout,wraparc-calibration}.png.
set -euo pipefail
cd "$(dirname "$0")/.."
: "${BUILD:=build}"
source scripts/wine-env.sh
root=$(pwd)
demo=$BUILD/demo

# The runs need a display of their own: run this script again on one.
if [ -z "${DEMO_DISPLAY_READY:-}" ]; then
  rm -rf "$demo"
  mkdir -p "$demo"
  DEMO_DISPLAY_READY=1 XVFB_SIZE=1920x600x24 scripts/with-xvfb.sh "$0"
  echo "demo: the plugin on three screens: $root/$demo/wraparc-demo.png"
  echo "demo: the plugin on a measured rig, side monitors turned 45 degrees: $root/$demo/wraparc-rig.png"
  echo "demo: the same scene without the plugin: $root/$demo/host-alone.png"
  echo "demo: the plugin's settings page: $root/$demo/menu.png"
  echo "demo: the alignment overlay on a rig with wrong side frames, then tuned: $root/$demo/wraparc-calibration.png"
  # What the checker makes of the demo's configuration, as a picture.
  BUILD=$BUILD tools/wraparc-config/render-demo-picture.sh "$demo/layout.png" \
    "$demo/wraparc-demo/Plugins/Wraparc.toml" --resolution 640x360
  echo "demo: the checker's picture of the demo's screens: $root/$demo/layout.png"
  exit 0
fi

# One run: its own folder holding the game, its engine and the plugin.
# run NAME CONFIG|- STATEMENTS...
run() {
  local name=$1 config=$2
  shift 2
  local dir=$demo/$name
  mkdir -p "$dir/Plugins"
  cp "$BUILD/simhost.exe" "$BUILD/HedgeHog3D.dll" "$dir/"
  cp "$BUILD/Wraparc.dll" "$dir/Plugins/"
  [ "$config" = - ] || printf '%s' "$config" >"$dir/Plugins/Wraparc.toml"
  if ! (cd "$dir" && wine simhost.exe "$@" >simhost.out 2>&1); then
    echo "demo: the $name run failed; see $dir/simhost.out and $dir/simhost.jsonl" >&2
    cat "$dir/simhost.out" >&2
    return 1
  fi
  cp "$dir/simhost.png" "$demo/$name.png"
}

# Centre screen primary at x 640, screen 1 left (it looks left), screen 2 right.
three_screens='anti_alias_center_screen_only = true
side_monitors_half_hz = false
side_monitors_half_hz_btb_only = true

[[screen]]
primary = true
x = 640
y = 0
w = 640
h = 360

[[screen]]
x = 0
y = 0
w = 640
h = 360

[[screen]]
x = 1280
y = 0
w = 640
h = 360
'
# The same screens as monitors of 597 x 335.8 mm with 10 mm frames, the eye
# 650 mm from the centre one, the side ones turned 45 degrees toward it.
rig_screens='side_monitors_half_hz = false

[rig]
eye_distance = 650

[[screen]]
primary = true
x = 640
width_mm = 597
height_mm = 335.8
bezel_mm = 10

[[screen]]
x = 0
mount_angle = 45

[[screen]]
x = 1280
mount_angle = 45
'
one_screen='[[screen]]
primary = true
w = 800
h = 600
'

# Markers at the seams the side cameras should meet at (the centre screen's
# horizontal field of view is about 87 degrees at 75 degrees of host FOV).
scene=(frames=4 resolution=640x360 markers=-43.5,43.5)
run wraparc-demo "$three_screens" "${scene[@]}"
run wraparc-rig "$rig_screens" frames=4 resolution=640x360
run host-alone - plugin=0 "${scene[@]}"
run menu "$one_screen" frames=3 resolution=800x600 frontend=1 @1:keys=down

# The rig again, its side monitors' frames written as 25 mm instead of 10:
# the alignment overlay (Ctrl+F9) shows it, then the keys correct each side's
# bezel_mm (Ctrl+PageDown selects, Ctrl+Shift+Subtract takes 5 mm off) and
# save it (Ctrl+F11). Keys are tapped two frames apart.
wrong_bezel=${rig_screens//mount_angle = 45/mount_angle = 45
bezel_mm = 25}
run calibration-wrong "$wrong_bezel" frames=4 resolution=640x360 @1:tap=ctrl+f9
taps=(ctrl+f9 ctrl+pagedown ctrl+shift+subtract ctrl+shift+subtract ctrl+shift+subtract
      ctrl+pagedown ctrl+pagedown ctrl+shift+subtract ctrl+shift+subtract ctrl+shift+subtract ctrl+f11)
statements=()
for i in "${!taps[@]}"; do statements+=("@$((1 + 2 * i)):tap=${taps[$i]}"); done
run calibration-tuned "$wrong_bezel" frames=$((2 + 2 * ${#taps[@]})) resolution=640x360 "${statements[@]}"
/usr/bin/convert "$demo/calibration-wrong.png" "$demo/calibration-tuned.png" -append "$demo/wraparc-calibration.png"
