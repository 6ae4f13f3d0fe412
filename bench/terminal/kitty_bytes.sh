#!/usr/bin/env bash
# demo3d's animation in a real kitty under Xvfb, in kitty mode: the bytes demo3d
# writes per second (/proc's wchar) and its CPU, over the same wall time.
# Usage: kitty_bytes.sh path/to/demo3d [seconds] [cols rows]
set -euo pipefail

demo=$(realpath "${1:?path to demo3d}")
seconds=${2:-20}
cols=${3:-160}
rows=${4:-50}
for tool in Xvfb kitty xdotool; do
  command -v "$tool" >/dev/null || { echo "$tool is not installed (scripts/setup.sh)" >&2; exit 1; }
done

work=$(mktemp -d)
# A display of its own, which never resets (see xterm_cpu.sh).
Xvfb -displayfd 3 -screen 0 1920x1200x24 -nolisten tcp -noreset 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb=$!
kitty_pid=
trap '[ -n "$kitty_pid" ] && kill "$kitty_pid" 2>/dev/null; kill "$xvfb" 2>/dev/null; wait 2>/dev/null; rm -rf "$work"' EXIT
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { echo "Xvfb did not start" >&2; exit 1; }
export DISPLAY=:$(cat "$work/display") LIBGL_ALWAYS_SOFTWARE=1
for _ in $(seq 50); do xdotool getmouselocation >/dev/null 2>&1 && break; sleep 0.1; done

kitty -o "initial_window_width=${cols}c" -o "initial_window_height=${rows}c" -o remember_window_size=no \
  sh -c 'echo $$ > "$1"; exec "$2" --backend terminal --seed 4660 --term-graphics kitty 2>/dev/null' \
  _ "$work/pid" "$demo" 2>/dev/null &
kitty_pid=$!
for _ in $(seq 100); do [ -s "$work/pid" ] && break; sleep 0.1; done
pid=$(cat "$work/pid")
window=
for _ in $(seq 100); do window=$(xdotool search --pid "$kitty_pid" 2>/dev/null | head -1) && [ -n "$window" ] && break; sleep 0.1; done
sleep 1.5
xdotool windowfocus --sync "$window" key x  # the title page's key
sleep 1
ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
wchar() { awk '/^wchar/ {print $2}' "/proc/$1/io"; }
d0=$(ticks "$pid"); b0=$(wchar "$pid"); start=$(date +%s.%N)
sleep "$seconds"
d1=$(ticks "$pid"); b1=$(wchar "$pid"); end=$(date +%s.%N)
awk -v d="$((d1 - d0))" -v b="$((b1 - b0))" -v hz="$(getconf CLK_TCK)" -v s="$start" -v e="$end" -v c="$cols" -v r="$rows" \
  'BEGIN { w = e - s; printf "kitty mode, %sx%s: demo3d cpu %.1f%%, %.0f bytes/s\n", c, r, 100 * d / hz / w, b / w }'
xdotool windowfocus --sync "$window" key x  # to the closing page
sleep 0.5
xdotool windowfocus --sync "$window" key x  # and out
