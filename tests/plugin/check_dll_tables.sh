#!/usr/bin/env bash
# Fails unless the DLL is PE32 i386, exports exactly RBR_CreatePlugin and
# Wraparc_Exec, and imports only DLLs that every Windows has.
set -euo pipefail
dll=$1
dump=$(i686-w64-mingw32-objdump -p "$dll")
fail() { echo "check_dll_tables: $*" >&2; exit 1; }

grep -q 'file format pei-i386' <<<"$dump" || fail "$dll is not PE32 i386"

exports=$(awk '/\[Ordinal\/Name Pointer\] Table/{t=1; next} t && /^[[:space:]]*\[/{print $NF; next} t && NF==0{t=0}' <<<"$dump" | sort | tr '\n' ' ')
[ "$exports" = "RBR_CreatePlugin Wraparc_Exec " ] || fail "exports are '$exports'"

imports=$(grep -E "^[[:space:]]*DLL Name:" <<<"$dump" | awk '{print toupper($3)}' | sort -u)
allowed='^(KERNEL32|USER32|GDI32|ADVAPI32|MSVCRT|NTDLL|WS2_32)\.DLL$'
while read -r name; do
  [ -z "$name" ] && continue
  grep -qE "$allowed" <<<"$name" || fail "imports $name"
done <<<"$imports"
echo "check_dll_tables: ok ($(tr '\n' ' ' <<<"$imports"))"
