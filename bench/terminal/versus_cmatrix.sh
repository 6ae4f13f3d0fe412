#!/usr/bin/env bash
# cmatrix and demo3d side by side, each in its own tmux pane of the same size,
# for the same wall time: CPU seconds per wall second and bytes written per
# second of each.
# Usage: versus_cmatrix.sh path/to/demo3d [seconds] [cols rows] [auto|braille|symbols]
set -euo pipefail

demo=${1:?path to demo3d}
seconds=${2:-20}
cols=${3:-160}
rows=${4:-50}
graphics=${5:-auto}
command -v cmatrix >/dev/null || { echo "cmatrix is not installed (scripts/setup.sh)" >&2; exit 1; }

work=$(mktemp -d)
sock=demo3d-versus-$$
tmux_() { env -u TMUX tmux -L "$sock" -f /dev/null "$@"; }
trap 'tmux_ kill-server 2>/dev/null || true; rm -rf "$work"' EXIT

tmux_ new-session -d -x "$cols" -y "$rows" -s cmatrix "exec cmatrix"
tmux_ new-session -d -x "$cols" -y "$rows" -s demo "exec $(printf %q "$demo") --backend terminal --seed 4660 --term-graphics $graphics"
for s in cmatrix demo; do tmux_ pipe-pane -t "$s" -o "cat > $work/$s.out"; done

# The demo waits on its title page: a key starts the animation.
for _ in $(seq 100); do tmux_ capture-pane -p -t demo | grep -q "Press any key" && break; sleep 0.1; done
tmux_ send-keys -t demo x
sleep 1

pid() { tmux_ display -p -t "$1" '#{pane_pid}'; }
ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
bytes() { stat -c %s "$work/$1.out"; }

declare -A p t0 b0
for s in cmatrix demo; do p[$s]=$(pid "$s"); t0[$s]=$(ticks "${p[$s]}"); b0[$s]=$(bytes "$s"); done
start=$(date +%s.%N)
sleep "$seconds"
end=$(date +%s.%N)
hz=$(getconf CLK_TCK)
printf "%-8s %14s %14s   (%sx%s cells, %.1f s, --term-graphics %s, TERM in the pane: %s)\n" program \
    "cpu s/wall s" "bytes/s" "$cols" "$rows" "$(awk -v s="$start" -v e="$end" 'BEGIN { print e - s }')" "$graphics" "$(tmux_ show -gv default-terminal)"
for s in cmatrix demo; do
    t1=$(ticks "${p[$s]}")
    b1=$(bytes "$s")
    awk -v t="$((t1 - ${t0[$s]}))" -v b="$((b1 - ${b0[$s]}))" -v hz="$hz" -v s="$start" -v e="$end" -v n="$s" \
        'BEGIN { w = e - s; printf "%-8s %14.4f %14.0f\n", n, t / hz / w, b / w }'
done
