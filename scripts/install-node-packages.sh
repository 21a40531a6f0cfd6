#!/usr/bin/env bash
# puppeteer-core for the planner's test, at the versions and with the
# dependencies tests/planner/package-lock.json pins, into the build folder
# (BUILD, default build); no browser is downloaded (the test drives Debian's
# chromium). Once there, nothing is fetched again. Where npm cannot reach
# its registry this says so and the planner's test is skipped; nothing
# else needs these packages.
set -uo pipefail
cd "$(dirname "$0")/.."
: "${BUILD:=build}"
dir=$BUILD/planner-test
lock=tests/planner/package-lock.json
if [ -f "$dir/node_modules/puppeteer-core/package.json" ] && cmp -s "$lock" "$dir/package-lock.json"; then
  exit 0
fi
mkdir -p "$dir"
cp tests/planner/package.json "$lock" "$dir/"
echo "install-node-packages: installing puppeteer-core from npm into $dir"
# npm ci checks every package against the lock file's integrity hashes.
if (cd "$dir" && PUPPETEER_SKIP_DOWNLOAD=1 npm ci --ignore-scripts --no-audit --no-fund --fetch-retries=1) \
     >"$dir/npm.log" 2>&1; then
  exit 0
fi
grep -m 3 -E "^npm (ERR!|error) (code|errno|request)" "$dir/npm.log" >&2
rm -rf "$dir/node_modules" "$dir/package-lock.json"  # tried again next time
echo "install-node-packages: WARNING: npm could not install puppeteer-core (log: $dir/npm.log);" \
     "the planner's browser test will be skipped" >&2
exit 0
