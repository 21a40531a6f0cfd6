#!/usr/bin/env bash
# Runs a command on a private Xvfb display and always stops the display and
# this prefix's wineserver afterwards, also on failure or interruption.
set -uo pipefail
size=${XVFB_SIZE:-6144x1200x24}
n=90
while [ -e /tmp/.X11-unix/X$n ] || [ -e /tmp/.X$n-lock ]; do n=$((n + 1)); done
Xvfb :$n -screen 0 "$size" -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
cleanup() {
  [ -n "${WINEPREFIX:-}" ] && wineserver -k >/dev/null 2>&1
  kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
}
trap cleanup EXIT
trap 'exit 130' INT TERM
for _ in $(seq 100); do [ -e /tmp/.X11-unix/X$n ] && break; sleep 0.05; done
if ! kill -0 "$xvfb_pid" 2>/dev/null; then echo "with-xvfb: Xvfb did not start on :$n" >&2; exit 1; fi
export DISPLAY=:$n
"$@"
