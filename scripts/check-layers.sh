#!/usr/bin/env bash
# Fails when an include points up the layers: app, then pages and outputs,
# then display (a backend sees no other backend), then process (the command
# line's pieces, signals, exit statuses), then the routines (scene
# below geometry, render and stars, which see only scene and themselves).
set -euo pipefail
cd "$(dirname "$0")/.."

# What each folder may include, besides the system's and its own headers.
declare -A allowed=(
  [app]="app pages outputs display process scene geometry render stars"
  [pages]="pages display process scene geometry render stars"
  [outputs]="outputs display process scene geometry render stars"
  [display]="display process scene geometry render stars"
  [process]="process"
  [geometry]="geometry scene"
  [render]="render scene"
  [stars]="stars scene"
  [scene]="scene"
)
bad=0
while IFS= read -r file; do
  top=${file%%/*}
  [ -n "${allowed[$top]:-}" ] || continue
  while IFS= read -r line; do
    target=$(sed -E 's/^#include "([^"]+)".*/\1/' <<<"$line")
    # The routines' headers include each other by relative paths.
    while [[ $target == ../* ]]; do target=${target#../}; done
    case $target in */*) ;; *) continue ;; esac
    layer=${target%%/*}
    if ! grep -qw "$layer" <<<"${allowed[$top]}"; then
      echo "$file: $line points up (from $top)"; bad=1
    elif [[ $file == display/backends/* && $target == display/backends/* ]]; then
      mine=$(cut -d/ -f3 <<<"$file"); theirs=$(cut -d/ -f3 <<<"$target")
      if [ "$mine" != "$theirs" ]; then echo "$file: $line is another backend's"; bad=1; fi
    fi
  done < <(grep -E '^#include "' "$file" || true)
done < <(git ls-files '*.h' '*.cpp')
if [ $bad -eq 0 ]; then echo "layers: every include points down"; fi
exit $bad
