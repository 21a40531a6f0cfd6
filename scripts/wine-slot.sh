#!/usr/bin/env bash
# Runs one test program under Wine in the prefix ctest handed it (resource
# "wineprefix", see test.sh), on a display of its own. One wineserver
# serves every program of its prefix one request at a time, so tests that
# share a prefix wait on each other; apart, they run side by side and one
# test's windows cannot take another's keyboard focus or cover its pictures.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
slot=${CTEST_RESOURCE_GROUP_0_WINEPREFIX:-}
# Without one (ctest run by hand) as before: the prefix and display given.
[[ $slot =~ id:([0-9]+) ]] || exec wine "$@"
export WINEPREFIX="$WINEPREFIX-${BASH_REMATCH[1]}"
"$here/with-xvfb.sh" wine "$@"
rc=$?
# A passed test's runs are not kept; a failed one's stay for a look (the
# next suite clears them).
if [ $rc = 0 ]; then
  rm -rf "$WINEPREFIX"/drive_c/users/*/Temp/wraparc-*
fi
exit $rc
