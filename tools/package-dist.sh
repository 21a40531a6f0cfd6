#!/usr/bin/env bash
# Builds the release zip: the plugin, the checker, the rig planner's page,
# the documented example configuration, README, LICENSE and the third-party
# licence texts, in one
# folder named after the zip. Same inputs give the same bytes (fixed times,
# sorted entries, no extra fields).
#   tools/package-dist.sh OUT.zip Wraparc.dll wraparc-config.exe SOURCE_ROOT PLANNER_FOLDER
set -euo pipefail
if [ $# -ne 5 ]; then
  echo "usage: $0 OUT.zip Wraparc.dll wraparc-config.exe SOURCE_ROOT PLANNER_FOLDER" >&2
  exit 2
fi
out=$1 dll=$2 exe=$3 root=$4 planner=$5
for f in "$dll" "$exe" "$root/docs/Wraparc.example.toml" "$root/README.md" "$root/LICENSE" \
         "$planner/index.html" "$planner/wraparc-core.js"; do
  [ -f "$f" ] || { echo "package-dist: $f is missing" >&2; exit 1; }
done
licences=("$root"/docs/third-party/*)
[ -e "${licences[0]}" ] || { echo "package-dist: no licence texts in $root/docs/third-party" >&2; exit 1; }

name=$(basename "$out" .zip)
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
dir=$stage/$name
mkdir -p "$dir/third-party"
cp "$dll" "$dir/Wraparc.dll"
cp "$exe" "$dir/wraparc-config.exe"
cp "$root/docs/Wraparc.example.toml" "$dir/Wraparc.example.toml"
cp "$root/README.md" "$root/LICENSE" "$dir/"
cp "${licences[@]}" "$dir/third-party/"
cp -r "$planner" "$dir/wraparc-planner"

find "$stage" -exec touch -h -d '2000-01-01 00:00:00 UTC' {} +
mkdir -p "$(dirname "$out")"
out_abs=$(cd "$(dirname "$out")" && pwd)/$(basename "$out")
rm -f "$out_abs"
(cd "$stage" && find "$name" | LC_ALL=C sort | TZ=UTC zip -q -X -D "$out_abs" -@)
echo "package-dist: $out_abs ($(stat -c %s "$out_abs") bytes)"
