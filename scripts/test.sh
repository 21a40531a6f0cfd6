#!/usr/bin/env bash
# The whole suite: the cross-built tests under Wine on a private display.
set -euo pipefail
cd "$(dirname "$0")/.."
: "${BUILD:=build}"
source scripts/wine-env.sh
echo "test: running the suite under Wine (build folder $BUILD)"
# Wine's server and its services start with the first Wine process and keep
# its output open; started here, they do not make ctest wait on one test.
scripts/with-xvfb.sh bash -c 'wineserver -p && wine cmd /c exit >/dev/null 2>&1 </dev/null;
  exec ctest --test-dir "$0" --output-on-failure --timeout 600 -j "${TEST_JOBS:-4}" "$@"' "$BUILD" "$@"
