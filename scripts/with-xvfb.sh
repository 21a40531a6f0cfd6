#!/usr/bin/env bash
# Runs a command on a private Xvfb display and always stops the display and
# this prefix's wineserver afterwards, also on failure or interruption.
# Xvfb picks a free display itself (-displayfd): lock files in /tmp cannot
# tell, because an X server also holds an abstract socket, which belongs to
# the network namespace, so a chroot or container sharing the network with
# other X servers sees free numbers that are taken. Its output goes to the
# build folder (BUILD, default build) and is shown when it fails.
set -uo pipefail
size=${XVFB_SIZE:-6144x1200x24}
root=$(cd "$(dirname "$0")/.." && pwd)
: "${BUILD:=build}"
case $BUILD in /*) build=$BUILD ;; *) build=$root/$BUILD ;; esac
mkdir -p "$build/xvfb"
log=$(mktemp "$build/xvfb/XXXXXX.log")
number=${log%.log}.display
xvfb_pid= display= interrupted=

show_log() {
  echo "with-xvfb: $1; the end of its output (all of it: $log):" >&2
  tail -n 20 "$log" >&2
}
cleanup() {
  [ -n "${WINEPREFIX:-}" ] && wineserver -k >/dev/null 2>&1
  rm -f "$number"
  if [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null; then
    wait "$xvfb_pid" 2>/dev/null
    rm -f "$log"
  elif [ -n "$display" ] && [ -z "$interrupted" ]; then
    show_log "Xvfb on $display ended before the command did"
  fi
}
trap cleanup EXIT
trap 'interrupted=1; exit 130' INT TERM

# Xvfb writes the display's number and a newline once it accepts clients.
started() {
  : >"$number"
  Xvfb -displayfd 3 -screen 0 "$size" -nolisten tcp 3>"$number" >>"$log" 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 400); do
    read -r n <"$number" && return 0
    kill -0 "$xvfb_pid" 2>/dev/null || return 1
    sleep 0.05
  done
  return 1
}
for attempt in 1 2 3; do
  started && break
  kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  xvfb_pid=
  echo "--- attempt $attempt failed" >>"$log"
done
if [ -z "$xvfb_pid" ]; then
  show_log "Xvfb did not start"
  exit 1
fi
display=:$n
export DISPLAY=$display
"$@"
