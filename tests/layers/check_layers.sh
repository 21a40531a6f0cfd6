#!/usr/bin/env bash
# Layers run one way: entry -> device -> frame -> host -> core, with hooks and
# log as a base. A file may include its own layer and those below it; core
# stays pure (no Windows, Direct3D or hook-engine headers), and so does log's
# interface. An include names its layer: a relative one ("../frame/x.h",
# "./x.h") would reach any folder unseen. Prints every offending line; fails
# when there is one.
# Usage: check_layers.sh <src folder>
set -uo pipefail
src=$1
rank() {
  case $1 in
    log) echo 0 ;; hooks) echo 1 ;; core) echo 2 ;; host) echo 3 ;; frame) echo 4 ;; device) echo 5 ;; entry) echo 6 ;;
    *) echo -1 ;;
  esac
}
bad=0
while IFS= read -r file; do
  rel=${file#"$src"/}
  layer=${rel%%/*}
  own=$(rank "$layer")
  [ "$own" -ge 0 ] || { echo "$rel: outside the layer folders"; bad=1; continue; }
  while IFS=: read -r line text; do
    if grep -qE '^#include "(\.\.?/|[^"]*/\.\.?/)' <<<"$text"; then
      echo "$rel:$line: relative include: $text"; bad=1; continue
    fi
    target=$(sed -n 's/^#include "\([a-z_]*\)\/.*/\1/p' <<<"$text")
    if [ -n "$target" ]; then
      other=$(rank "$target")
      if [ "$other" -lt 0 ] || [ "$other" -gt "$own" ] || { [ "$layer" = core ] && [ "$target" != core ]; }; then
        echo "$rel:$line: $layer includes $target: $text"; bad=1
      fi
    fi
    if [ "$layer" = core ] && grep -qE '^#include [<"](windows\.h|d3d9\.h|MinHook\.h)[>"]' <<<"$text"; then
      echo "$rel:$line: core is pure: $text"; bad=1
    fi
  done < <(grep -n '^#include' "$file")
done < <(find "$src" -type f \( -name '*.cpp' -o -name '*.h' -o -name '*.h.in' \) | sort)
[ $bad -eq 0 ] && echo "check_layers: every include runs down the layers"
exit $bad
