#!/usr/bin/env bash
# The whole suite: the cross-built tests under Wine, each in one of
# TEST_JOBS Wine prefixes and on a private display (scripts/wine-slot.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
: "${BUILD:=build}"
jobs=${TEST_JOBS:-4}
source scripts/wine-env.sh
scripts/install-node-packages.sh
echo "test: running the suite under Wine (build folder $BUILD, $jobs prefixes)"
wine_temp_cleared
# A prefix for each test running at once: ctest hands them out as the
# resource "wineprefix"; the build's own stays for the tests that call Wine
# themselves. Each is the build's own, linked file by file (Wine replaces
# the files it changes, the registry, and never writes into its DLLs), so
# they cost no disk and no start-up of their own.
for ((i = 0; i < jobs; i++)); do
  [ -f "$WINEPREFIX-$i/system.reg" ] || cp -al "$WINEPREFIX" "$WINEPREFIX-$i"
done
# Where ctest finds them, as an absolute path: ctest runs in the build folder.
resources=$(cd "$BUILD" && pwd)/ctest-resources.json
{
  printf '{"version": {"major": 1, "minor": 0}, "local": [{"wineprefix": ['
  for ((i = 0; i < jobs; i++)); do printf '%s{"id": "%d", "slots": 1}' "$([ $i = 0 ] || echo ', ')" "$i"; done
  printf ']}]}\n'
} >"$resources"
# The build's own prefix's server and services start with the first Wine
# process and keep its output open; started here, they do not make ctest
# wait on a test that calls Wine.
scripts/with-xvfb.sh bash -c 'wineserver -p && wine cmd /c exit >/dev/null 2>&1 </dev/null;
  exec ctest --test-dir "$0" --output-on-failure --timeout 600 -j "$1" --resource-spec-file "$2" "${@:3}"' \
  "$BUILD" "$jobs" "$resources" "$@"
