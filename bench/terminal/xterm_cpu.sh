#!/usr/bin/env bash
# demo3d's animation in a real xterm under Xvfb, once per picture mode: the CPU
# seconds per wall second of demo3d and of xterm (from /proc), and the bytes
# demo3d writes per second (/proc's wchar), over the same wall time.
# Usage: xterm_cpu.sh path/to/demo3d [seconds] [cols rows] [modes...]
# Modes default to "braille sixel"; all run in the same terminal, `xterm -ti
# vt340` (which shows both), on an Xvfb of its own.
set -euo pipefail

demo=$(realpath "${1:?path to demo3d}")
seconds=${2:-20}
cols=${3:-160}
rows=${4:-50}
shift $(( $# < 4 ? $# : 4 ))
modes=("$@")
[ ${#modes[@]} -gt 0 ] || modes=(braille sixel)
for tool in Xvfb xterm xdotool; do
  command -v "$tool" >/dev/null || { echo "$tool is not installed (scripts/setup.sh)" >&2; exit 1; }
done

work=$(mktemp -d)
# A display of its own: the server takes a free number and says which. It
# never resets: a resetting server drops the client that connects meanwhile.
Xvfb -displayfd 3 -screen 0 1920x1200x24 -nolisten tcp -noreset 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb=$!
xterm_pid=
trap '[ -n "$xterm_pid" ] && kill "$xterm_pid" 2>/dev/null; kill "$xvfb" 2>/dev/null; wait 2>/dev/null; rm -rf "$work"' EXIT
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { echo "Xvfb did not start" >&2; exit 1; }
export DISPLAY=:$(cat "$work/display")
for _ in $(seq 50); do xdotool getmouselocation >/dev/null 2>&1 && break; sleep 0.1; done

ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
wchar() { awk '/^wchar/ {print $2}' "/proc/$1/io"; }
hz=$(getconf CLK_TCK)

printf "%-8s %12s %12s %12s   (%sx%s cells, %s s each, %s)\n" mode "demo3d cpu" "xterm cpu" "bytes/s" \
  "$cols" "$rows" "$seconds" "$(xterm -version)"
for mode in "${modes[@]}"; do
  rm -f "$work/pid"
  xterm -ti vt340 -geometry "${cols}x${rows}" -e sh -c 'echo $$ > "$1"; exec "$2" --backend terminal --seed 4660 --term-graphics "$3" 2>/dev/null' \
    _ "$work/pid" "$demo" "$mode" 2>/dev/null &
  xterm_pid=$!
  for _ in $(seq 100); do [ -s "$work/pid" ] && break; sleep 0.1; done
  pid=$(cat "$work/pid")
  window=
  for _ in $(seq 100); do window=$(xdotool search --pid "$xterm_pid" 2>/dev/null | head -1) && [ -n "$window" ] && break; sleep 0.1; done
  sleep 1.5
  xdotool windowfocus --sync "$window" key x  # the title page's key
  sleep 1
  d0=$(ticks "$pid"); x0=$(ticks "$xterm_pid"); b0=$(wchar "$pid")
  start=$(date +%s.%N)
  sleep "$seconds"
  end=$(date +%s.%N)
  d1=$(ticks "$pid"); x1=$(ticks "$xterm_pid"); b1=$(wchar "$pid")
  awk -v m="$mode" -v d="$((d1 - d0))" -v x="$((x1 - x0))" -v b="$((b1 - b0))" -v hz="$hz" -v s="$start" -v e="$end" \
    'BEGIN { w = e - s; printf "%-8s %11.1f%% %11.1f%% %12.0f\n", m, 100 * d / hz / w, 100 * x / hz / w, b / w }'
  xdotool windowfocus --sync "$window" key x  # to the closing page
  sleep 0.5
  xdotool windowfocus --sync "$window" key x  # and out
  for _ in $(seq 50); do kill -0 "$xterm_pid" 2>/dev/null || break; sleep 0.1; done
  kill "$xterm_pid" 2>/dev/null || true
  wait "$xterm_pid" 2>/dev/null || true
  xterm_pid=
done
