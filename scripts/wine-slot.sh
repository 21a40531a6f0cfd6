#!/usr/bin/env bash
# Runs one test program under Wine in the prefix ctest handed it (resource
# "wineprefix", see test.sh), on a display of its own. One wineserver
# serves every program of its prefix one request at a time, so tests that
# share a prefix wait on each other; apart, they run side by side and one
# test's windows cannot take another's keyboard focus or cover its pictures.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
slot=${CTEST_RESOURCE_GROUP_0_WINEPREFIX:-}
# Without one (ctest run by hand) the prefix given.
[[ $slot =~ id:([0-9]+) ]] && export WINEPREFIX="$WINEPREFIX-${BASH_REMATCH[1]}"
# WRAPARC_D3D9 runs the program on the Vulkan-based d3d9 (WRAPARC_D3D9_DLL)
# instead of Wine's: beside the executable (vulkan_beside), as on Windows, or
# in the prefix's system32 (vulkan_system32), as on Linux.
if [ -n "${WRAPARC_D3D9:-}" ]; then
  source "$here/d3d9-vulkan.sh" || exit $?
  d3d9_vulkan_prepare "$@" || exit $?
  set -- "${d3d9_program[@]}"
fi
if [ -n "$slot" ]; then "$here/with-xvfb.sh" wine "$@"; else wine "$@"; fi
rc=$?
# A program whose tests all passed can still end badly at its exit: say
# how, so that a rare failure names its kind.
if [ $rc -gt 128 ] && [ $rc -lt 160 ]; then
  echo "wine-slot: $1: Wine ended by signal $((rc - 128)) ($(kill -l $((rc - 128)) 2>/dev/null))" >&2
fi
# A passed test's runs are not kept; a failed one's stay for a look (the
# next suite clears them).
if [ $rc = 0 ]; then
  rm -rf "$WINEPREFIX"/drive_c/users/*/Temp/wraparc-*
fi
exit $rc
