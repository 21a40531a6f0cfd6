#!/usr/bin/env bash
# The release zip as make dist builds it: exactly the files it should hold,
# the same bytes from the same inputs, the DLL passing the export and import
# checks, and the packaged checker passing the packaged example under Wine.
#   dist_test.sh SOURCE_ROOT Wraparc.dll wraparc-config.exe VERSION PLANNER_FOLDER
set -euo pipefail
root=$1 dll=$2 exe=$3 version=$4 planner=$5
fail() { echo "dist_test: $*" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

zip=$work/Wraparc-$version.zip
"$root/tools/package-dist.sh" "$zip" "$dll" "$exe" "$root" "$planner" >/dev/null

folder=Wraparc-$version
expected=$( { printf '%s\n' LICENSE README.md Wraparc.dll Wraparc.example.toml wraparc-config.exe
              printf 'wraparc-planner/%s\n' form.js index.html planner.css planner.js view.js wraparc-core.js
              (cd "$root/docs/third-party" && ls | sed 's|^|third-party/|'); } | sed "s|^|$folder/|" | LC_ALL=C sort)
listing=$(unzip -Z1 "$zip")
[ "$listing" = "$expected" ] || fail "the zip holds
$listing
instead of
$expected"
echo "dist_test: $(wc -l <<<"$listing") entries, as expected"


cp "$zip" "$work/first.zip"
"$root/tools/package-dist.sh" "$zip" "$dll" "$exe" "$root" "$planner" >/dev/null
cmp -s "$zip" "$work/first.zip" || fail "packaging twice gave different bytes"

unzip -q "$zip" -d "$work/unpacked"
dir=$work/unpacked/$folder
"$root/tests/plugin/check_dll_tables.sh" "$dir/Wraparc.dll"
cmp -s "$dir/Wraparc.dll" "$dll" || fail "the packaged DLL is not the built one"
for f in Wraparc.example.toml:docs/Wraparc.example.toml README.md:README.md LICENSE:LICENSE \
         wraparc-planner/index.html:tools/wraparc-planner/index.html; do
  cmp -s "$dir/${f%%:*}" "$root/${f#*:}" || fail "${f%%:*} differs from ${f#*:}"
done
dump=$(i686-w64-mingw32-objdump -p "$dir/wraparc-config.exe")
grep -q 'file format pei-i386' <<<"$dump" || fail "wraparc-config.exe is not PE32 i386"
grep -Eq 'Subsystem[[:space:]]+0*3[[:space:]]' <<<"$dump" || fail "wraparc-config.exe is not a console program"

cmp -s "$dir/wraparc-planner/wraparc-core.js" "$planner/wraparc-core.js" || fail "the packaged planner's module is not the built one"
# The page is light: its files together under 1 MB.
size=$(cat "$dir"/wraparc-planner/* | wc -c)
[ "$size" -lt 1000000 ] || fail "the planner's page is $size bytes, not under 1 MB"
echo "dist_test: the planner's page is $size bytes"

if command -v wine >/dev/null; then
  out=$(cd "$dir" && wine wraparc-config.exe check Wraparc.example.toml) ||
    fail "the packaged checker does not pass the packaged example: $out"
  grep -q "no warnings" <<<"$out" || fail "unexpected report: $out"
  echo "dist_test: the packaged checker passes the packaged example under Wine"
fi
echo "dist_test: ok"
