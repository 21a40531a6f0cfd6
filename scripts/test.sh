#!/usr/bin/env bash
# The whole suite: the cross-built tests under Wine on a private display.
set -euo pipefail
cd "$(dirname "$0")/.."
: "${BUILD:=build}"
source scripts/wine-env.sh
echo "test: running the suite under Wine (build folder $BUILD)"
scripts/with-xvfb.sh ctest --test-dir "$BUILD" --output-on-failure --timeout 600 -j "${TEST_JOBS:-4}" "$@"
