#!/usr/bin/env bash
# What demo3d costs on an X desktop, beside the screen-saver daemon's own
# galaxy and rocks: for each case a fresh Xvfb of the case's size, the program
# on it for the same wall time, and the CPU seconds per wall second of the
# program and of the X server, read from /proc.
# The Wayland rows run the window under weston nested in the Xvfb, and under
# sway and cage on wlroots' headless backend (as nobody when run as root, in
# a runtime folder of their own), where the server's column is the
# compositor's; a "+sdl" row is the same through SDL's Wayland driver
# (DEMO3D_WAYLAND=sdl).
# Usage: versus_hacks.sh [-s SECONDS] [-d DISPLAY_NUMBER] [-b DEPTH] [-c CASES] demo3d [another demo3d ...]
# -b is the X screen's depth in bits (24 unless given: 8, 15, 16, 30...).
# -c takes an extended regular expression: only the cases whose names match
# run (the hacks' rows are cases named "galaxy" and "rocks").
# Several demo3d binaries (e.g. a build of an older tree) are measured in the
# same run, one column pair each; a markdown table is written on stdout.
set -euo pipefail

seconds=10
number=51
only=
depth=24
while getopts "s:d:c:b:" opt; do
    case $opt in
        s) seconds=$OPTARG ;;
        d) number=$OPTARG ;;
        c) only=$OPTARG ;;
        b) depth=$OPTARG ;;
        *) echo "usage: $0 [-s SECONDS] [-d DISPLAY_NUMBER] [-b DEPTH] [-c CASES] demo3d [demo3d ...]" >&2; exit 2 ;;
    esac
done
shift $((OPTIND - 1))
[ $# -ge 1 ] || { echo "usage: $0 [-s SECONDS] [-d DISPLAY_NUMBER] [-b DEPTH] [-c CASES] demo3d [demo3d ...]" >&2; exit 2; }
demos=("$@")
hacks=/usr/libexec/xscreensaver
command -v Xvfb >/dev/null || { echo "Xvfb is not installed (scripts/setup.sh)" >&2; exit 1; }
command -v openbox >/dev/null || { echo "openbox is not installed (scripts/setup.sh)" >&2; exit 1; }

display=":$number"
work=$(mktemp -d)
xpid=
wmpid=
ppid_=
stop() {
    for p in $ppid_ $wmpid $xpid; do kill "$p" 2>/dev/null && wait "$p" 2>/dev/null || true; done
    ppid_= wmpid= xpid=
}
runtime=$work/runtime
mkdir -m 700 "$runtime"
trap 'stop; rm -rf "$work"' EXIT

# Nanoseconds on a CPU of all of a process's threads: finer than its clock ticks.
ticks() { cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{ n += $1 } END { printf "%d\n", n }'; }
hz=1000000000

# measure SIZE WM COMMAND...: prints "program_cpu server_cpu"
measure() {
    local size=$1 wm=$2 sdl=()
    shift 2
    if [[ $wm == *+sdl ]]; then
        sdl=(DEMO3D_WAYLAND=sdl)
        wm=${wm%+sdl}
    fi
    [ -e "/tmp/.X11-unix/X$number" ] && { echo "display $display is taken (-d another number)" >&2; exit 1; }
    Xvfb "$display" -screen 0 "${size}x${depth}" -nolisten tcp -noreset >/dev/null 2>&1 &
    xpid=$!
    for _ in $(seq 100); do [ -e "/tmp/.X11-unix/X$number" ] && break; sleep 0.05; done
    local server=$xpid
    if [ "$wm" = wm ]; then
        DISPLAY=$display openbox --sm-disable >/dev/null 2>&1 &
        wmpid=$!
        sleep 1
    fi
    # A compositor stopped in the last case may leave its socket behind:
    # waiting for it would then end at once, before this one listens.
    rm -f "$runtime/bench" "$runtime/bench.lock"
    if [ "$wm" = weston ]; then
        XDG_RUNTIME_DIR=$runtime DISPLAY=$display weston --backend=x11-backend.so --use-pixman --idle-time=0 \
            --socket=bench --width=1024 --height=768 >/dev/null 2>&1 &
        wmpid=$!
        server=$wmpid
        for _ in $(seq 100); do [ -e "$runtime/bench" ] && break; sleep 0.05; done
        env -u DISPLAY XDG_RUNTIME_DIR="$runtime" WAYLAND_DISPLAY=bench "${sdl[@]}" "$@" >"$work/out" 2>&1 &
    elif [ "$wm" = mutter ]; then
        # On a session bus of its own; the server's column is mutter's, not the bus's.
        XDG_RUNTIME_DIR=$runtime DISPLAY=$display dbus-run-session -- mutter --wayland --nested \
            --wayland-display=bench >/dev/null 2>&1 &
        wmpid=$!
        for _ in $(seq 200); do [ -e "$runtime/bench" ] && break; sleep 0.05; done
        server=$(pgrep -n -x mutter -P "$wmpid" || echo "$wmpid")
        env -u DISPLAY XDG_RUNTIME_DIR="$runtime" WAYLAND_DISPLAY=bench "${sdl[@]}" "$@" >"$work/out" 2>&1 &
    elif [ "$wm" = sway ] || [ "$wm" = cage ]; then
        kill "$xpid" 2>/dev/null && wait "$xpid" 2>/dev/null || true
        xpid=
        local wl=$work/wl-$wm
        rm -rf "$wl" && mkdir -m 700 "$wl"
        printf 'output HEADLESS-1 mode --custom %s\ndefault_border none\nxwayland disable\n' "$size" >"$wl/config"
        local as=()
        if [ "$(id -u)" = 0 ]; then
            chown -R nobody: "$wl"
            chmod 711 "$work"
            as=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
        fi
        local line=(sway -c "$wl/config")
        [ "$wm" = cage ] && line=(cage -- sleep 100000)
        "${as[@]}" env -u DISPLAY HOME="$wl" XDG_RUNTIME_DIR="$wl" WLR_BACKENDS=headless WLR_RENDERER=pixman \
            WLR_LIBINPUT_NO_DEVICES=1 "${line[@]}" >/dev/null 2>&1 &
        wmpid=$!
        server=$wmpid
        local socket=
        for _ in $(seq 100); do
            socket=$(cd "$wl" && ls -d wayland-? 2>/dev/null | head -1 || true)
            [ -n "$socket" ] && break
            sleep 0.05
        done
        # cage runs its own child: the compositor's CPU is its process's alone.
        env -u DISPLAY XDG_RUNTIME_DIR="$wl" WAYLAND_DISPLAY="$socket" "${sdl[@]}" "$@" >"$work/out" 2>&1 &
    else
        DISPLAY=$display "$@" >"$work/out" 2>&1 &
    fi
    ppid_=$!
    # Past the start-up: the window mapped, fullscreen granted, the first frames drawn.
    sleep 2
    if ! kill -0 "$ppid_" 2>/dev/null; then
        echo "$* ended early: $(cat "$work/out")" >&2
        exit 1
    fi
    local p0 x0 t0 p1 x1 t1
    p0=$(ticks "$ppid_") x0=$(ticks "$server") t0=$(date +%s.%N)
    sleep "$seconds"
    p1=$(ticks "$ppid_") x1=$(ticks "$server") t1=$(date +%s.%N)
    stop
    awk -v p="$((p1 - p0))" -v x="$((x1 - x0))" -v hz="$hz" -v a="$t0" -v b="$t1" \
        'BEGIN { w = b - a; printf "%.4f %.4f\n", p / hz / w, x / hz / w }'
}

# name|screen|window manager|arguments of demo3d
cases=(
    "640x480 window|1280x1024|wm|--backend window --scale 1 --no-pages"
    "1920x1080 fullscreen|1920x1080|wm|--backend window --fullscreen --no-pages"
    "3840x2160 fullscreen|3840x2160|wm|--backend window --fullscreen --no-pages"
    "1280x800 --root|1280x800|nowm|--backend window --root"
)
if command -v weston >/dev/null; then
    cases+=("640x480 window, weston (its CPU as the server's)|1280x1024|weston|--backend window --scale 1 --no-pages")
    cases+=("640x480 window, weston, SDL|1280x1024|weston+sdl|--backend window --scale 1 --no-pages")
fi
if command -v mutter >/dev/null && command -v dbus-run-session >/dev/null; then
    # SDL's Wayland driver does not start under it here: no SDL row.
    cases+=("640x480 window, mutter (GNOME's)|1280x1024|mutter|--backend window --scale 1 --no-pages")
fi
if command -v sway >/dev/null; then
    cases+=("640x480 window, sway (tiled: the whole output)|640x480|sway|--backend window --no-pages")
    cases+=("640x480 window, sway, SDL|640x480|sway+sdl|--backend window --no-pages")
    cases+=("1920x1080 fullscreen, sway|1920x1080|sway|--backend window --fullscreen --no-pages")
    cases+=("1920x1080 fullscreen, sway, SDL|1920x1080|sway+sdl|--backend window --fullscreen --no-pages")
fi
if command -v cage >/dev/null; then
    # Its headless output is 1280x720; SDL's window never shows there.
    cases+=("1280x720, cage|1280x720|cage|--backend window --no-pages")
    cases+=("1280x720 fullscreen (X, for cage)|1280x720|wm|--backend window --fullscreen --no-pages")
fi

header="| case |"
rule="|---|"
for d in "${demos[@]}"; do
    header+=" $d | X server |"
    rule+="---|---|"
done
echo "CPU seconds per wall second over ${seconds} s, after 2 s of start-up (Xvfb, ${depth} bits)."
echo
echo "$header"
echo "$rule"
for c in "${cases[@]}"; do
    IFS='|' read -r name size wm args <<<"$c"
    [[ -z $only || $name =~ $only ]] || continue
    row="| $name |"
    for d in "${demos[@]}"; do
        # shellcheck disable=SC2086 # the arguments are words
        measure "$size" "$wm" "$d" --seed 4660 $args >"$work/cpu"
        read -r p x <"$work/cpu"
        row+=" $p | $x |"
    done
    echo "$row"
done
for hack in galaxy rocks; do
    [[ -z $only || $hack =~ $only ]] || continue
    if [ -x "$hacks/$hack" ]; then
        measure 1280x800 nowm "$hacks/$hack" --root >"$work/cpu"
        read -r p x <"$work/cpu"
        row="| $hack --root, 1280x800 | $p | $x |"
        for ((i = 1; i < ${#demos[@]}; ++i)); do row+=" | |"; done
        echo "$row"
    else
        echo "| $hack: not installed (xscreensaver-data, xscreensaver-data-extra) |"
    fi
done
