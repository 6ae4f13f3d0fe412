#!/usr/bin/env bash
# The Windows build under wine, against the Linux build:
#   tests/app/windows/run.sh [LINUX_BUILD_DIR] (default build)
# Builds build-windows/ first (its dependencies are cached there). Checks:
# headless captures and recordings byte-identical to Linux's; the window's
# title page on an X server, ended by keys; demo3d.scr /s fullscreen, ended by
# a pointer move; /p drawing into another program's window until it is
# destroyed; /c saving its knobs; the screensaver's command lines; errors.
# Skips, saying so, where mingw-w64 or wine is missing or wine cannot start.
set -euo pipefail
cd "$(dirname "$0")/../../.."
root=$PWD
native=${1:-build}
case $native in /*) ;; *) native=$root/$native ;; esac
for tool in x86_64-w64-mingw32-g++-posix wine Xvfb xdotool import convert; do
  if ! command -v "$tool" >/dev/null; then
    echo "windows tests: SKIPPED, $tool is not installed (scripts/setup.sh installs it)"
    exit 0
  fi
done
[ -x "$native/demo3d" ] || { echo "windows tests: no $native/demo3d: build it first (scripts/build.sh ${1:-build})" >&2; exit 1; }

scripts/build-windows.sh >/dev/null
win=$root/build-windows
export WINEPREFIX=$win/.work/wine WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" WINEARCH=win64
unset WAYLAND_DISPLAY
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  DISPLAY= wineboot -i >/dev/null 2>&1 || true
fi
if ! version=$(DISPLAY= wine "$win/demo3d.exe" --version 2>/dev/null) || [ -z "$version" ]; then
  echo "windows tests: SKIPPED, wine cannot start demo3d.exe here"
  exit 0
fi
wineserver -w

work=$(mktemp -d)
xvfb=
wm=
cleanup() {
  wineserver -k 2>/dev/null || true
  if [ -n "$wm" ]; then kill "$wm" 2>/dev/null; wait "$wm" 2>/dev/null || true; fi
  if [ -n "$xvfb" ]; then kill "$xvfb" 2>/dev/null; wait "$xvfb" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
# Every wine program of the run is on one X server: the desktop process wine
# starts with the first of them keeps the display it found. The server takes
# a free number and says which (a number chosen here could be one another
# test's server holds, which takes no lock file); it never resets, which would
# drop a client that connects meanwhile.
Xvfb -displayfd 3 -screen 0 1600x1200x24 -nolisten tcp -noreset 3>"$work/display" >/dev/null 2>&1 &
xvfb=$!
# Its number and newline are written once it takes clients.
for _ in $(seq 600); do [ "$(wc -l <"$work/display")" -ge 1 ] && break; sleep 0.1; done
display=:$(sed -n 1p "$work/display")
[ "$display" != : ] || { echo "windows tests: Xvfb did not start"; exit 1; }
export DISPLAY=$display
for _ in $(seq 600); do xdotool getmouselocation >/dev/null 2>&1 && break; sleep 0.1; done
# A window manager, as a desktop has: without one wine waits 2 s for each
# window it takes down to be withdrawn.
if command -v openbox >/dev/null; then
  openbox >/dev/null 2>&1 &
  wm=$!
  sleep 0.5
fi

failed=0
fail() { echo "FAIL: $*"; failed=1; }
pass() { echo "ok: $*"; }

# --- The same pixels ------------------------------------------------------
# Captures of the pages and of every 100th frame and a recording, for several
# seeds, VGA and EGA; one long run; a recording with its own page hold. Each
# run writes into its own folder, named relative to it, so that wine's drive
# letters do not matter.
run() {
  local program=$1 dir=$2
  shift 2
  mkdir -p "$dir"
  (cd "$dir" && $program "$@" >/dev/null)
}
runs=()
pixels() {
  local dir=$1
  shift
  run "$native/demo3d" "$work/linux/$dir" "$@" &
  runs+=($!)
  run "wine $win/demo3d.exe" "$work/windows/$dir" "$@" &
  runs+=($!)
}
# The X server is a child too: wait for the runs only.
wait_runs() {
  local pid
  for pid in "${runs[@]}"; do wait "$pid" || fail "a headless run ended with status $?"; done
  runs=()
}
for seed in 1 4660 12345 40000 65535; do
  for shape in vga ega; do
    captures=(--capture title=title.png --capture final=final.png)
    for k in 1 100 200 300 400 500 600 700 800 900 1000; do captures+=(--capture "$k=$k.png"); done
    ega=()
    [ $shape = ega ] && ega=(--ega)
    pixels "$seed-$shape" --backend headless --seed "$seed" --frames 1000 "${ega[@]}" "${captures[@]}" --record run.gif
  done
  wait_runs
done
long=()
for k in 1000 2000 3000 4000 5000 6000 7000 8000 9000 10000; do long+=(--capture "$k=$k.png"); done
pixels long --backend headless --seed 777 --frames 10000 "${long[@]}"
pixels hold --backend headless --seed 7 --frames 300 --page-hold 0.5 --objects 29 --delay 0 --fps --record hold.gif
wait_runs
count=$(find "$work/linux" -type f | wc -l)
if [ "$count" -gt 0 ] && diff -r "$work/linux" "$work/windows" >"$work/pixels.diff"; then
  pass "headless captures and recordings identical to Linux's ($count files)"
else
  fail "headless output differs from Linux's: $(head -5 "$work/pixels.diff")"
fi
rm -rf "$work/linux" "$work/windows"

# --- Messages and exit statuses --------------------------------------------
mkdir -p "$work/out"
status_of() {
  local rc=0
  (cd "$work/out" && wine "$win/$1" "${@:2}" >"$work/stdout" 2>"$work/stderr") || rc=$?
  echo $rc
}
while IFS='|' read -r want program words message; do
  # shellcheck disable=SC2086
  got=$(status_of "$program" $words)
  if [ "$got" = "$want" ] && { [ -z "$message" ] || grep -qF -- "$message" "$work/stdout" "$work/stderr"; }; then
    pass "$program $words: status $got"
  else
    fail "$program $words: status $got (want $want), said: $(cat "$work/stdout" "$work/stderr" | head -3)"
  fi
done <<'CASES'
0|demo3d.exe|--help|headless
2|demo3d.exe|--bogus|--bogus
2|demo3d.exe|--backend terminal|terminal
2|demo3d.exe|--backend headless --capture title=nofolder/t.png|nofolder
1|demo3d.exe|--backend window --root|--root
1|demo3d.exe|--window-id 1000000000|no such window
2|demo3d.scr|/p|window handle
2|demo3d.scr|/x|/x
0|demo3d.scr|--backend headless --seed 3 --frames 2 --capture 2=two.png|
CASES
if cmp -s "$work/out/two.png" <(cd "$work/out" && "$native/demo3d" --backend headless --seed 3 --frames 2 --capture 2=/dev/stdout); then
  pass "demo3d.scr runs demo3d's own options"
else
  fail "demo3d.scr --backend headless did not write the Linux build's capture"
fi
leftover=$(find "$work/out" -name '*.tmp-*')
[ -z "$leftover" ] && pass "no temporary files are left" || fail "temporary files left: $leftover"
# The figure replaces a file that is there, in one step.
echo old >"$work/out/two.png"
(cd "$work/out" && wine "$win/demo3d.exe" --backend headless --seed 3 --frames 2 --capture 2=two.png)
cmp -s "$work/out/two.png" <("$native/demo3d" --backend headless --seed 3 --frames 2 --capture 2=/dev/stdout) &&
  pass "a capture replaces the file it names" || fail "a capture did not replace the file it names"

if out=$(wine "$win/tests/saverline_test.exe" 2>&1); then pass "$out"; else fail "$out"; fi

# --- On the X server ---------------------------------------------------------
# The first X window named NAME, within 20 s.
window_named() {
  local id=
  for _ in $(seq 200); do
    id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -1) && [ -n "$id" ] && break
    sleep 0.1
  done
  echo "$id"
}
# Waits up to $2 tenths of a second for process $1 to end; sets rc to its
# status, or to "running".
ended() {
  rc=running
  for _ in $(seq "$2"); do
    if ! kill -0 "$1" 2>/dev/null; then
      rc=0
      wait "$1" || rc=$?
      return
    fi
    sleep 0.1
  done
}
# How much of a picture is the colour given (#RRGGBB): 0 to 1.
share_of() {
  convert "$1" -format %c histogram:info:- |
    awk -v c="$2" '{ n = $1 + 0; all += n; if (toupper($0) ~ toupper(c) " ") hit += n } END { print all ? hit / all : 0 }'
}

# The window: the title page, scaled by whole pixels, then three keys end the run.
wine "$win/demo3d.exe" --seed 4660 >"$work/window.log" 2>&1 &
program=$!
id=$(window_named '^demo3d$')
if [ -z "$id" ]; then
  fail "demo3d.exe showed no window: $(head -3 "$work/window.log")"
  kill "$program" 2>/dev/null || true
else
  sleep 1.5
  eval "$(xdotool getwindowgeometry --shell "$id")"
  import -window "$id" "$work/window.png"
  "$native/demo3d" --backend headless --seed 4660 --frames 1 --capture "title=$work/title.png" >/dev/null
  convert "$work/title.png" -sample "${WIDTH}x${HEIGHT}!" -type TrueColor "$work/title-big.png"
  differing=$(compare -metric AE "$work/window.png" "$work/title-big.png" null: 2>&1 || true)
  if [ "${WIDTH}x${HEIGHT}" = 1280x960 ] && [ "$differing" = 0 ]; then
    pass "the window shows the title page at twice its size, pixel for pixel"
  else
    fail "the window (${WIDTH}x${HEIGHT}) differs from the title page in $differing pixels (see $work/window.png)"
    cp "$work/window.png" /tmp/demo3d-windows-window.png
  fi
  xdotool windowactivate --sync "$id" 2>/dev/null || xdotool windowfocus "$id" 2>/dev/null || true
  for _ in 1 2 3; do xdotool key space; sleep 0.7; done
  ended "$program" 50
  [ "$rc" = 0 ] && pass "three keys end the window's run, status 0" || fail "after three keys the window's run: $rc"
fi
kill "$program" 2>/dev/null || true

# Closing the window (Alt+F4, as wine has it without a window manager) ends
# the run at once, status 0, its recording finished.
(cd "$work/out" && exec wine "$win/demo3d.exe" --seed 4660 --scale 1 --record closed.gif) >"$work/close.log" 2>&1 &
program=$!
id=$(window_named '^demo3d$')
if [ -z "$id" ]; then
  fail "demo3d.exe showed no window: $(head -3 "$work/close.log")"
else
  sleep 1
  xdotool windowfocus "$id" 2>/dev/null || true
  xdotool key space
  sleep 1
  xdotool key alt+F4
  ended "$program" 50
  frames=$(identify "$work/out/closed.gif" 2>/dev/null | wc -l)
  if [ "$rc" = 0 ] && [ "$frames" -gt 2 ]; then
    pass "closing the window ends the run, status 0, its recording complete ($frames GIF frames)"
  else
    fail "after the window was closed: status $rc, $frames frames in the recording: $(head -3 "$work/close.log")"
  fi
fi
kill "$program" 2>/dev/null || true

# demo3d.scr /s: fullscreen; a move of a few pixels is no input, a longer one ends it.
wine reg delete 'HKCU\Software\demo3d' /f >/dev/null 2>&1 || true
xdotool mousemove 600 500
wine "$win/demo3d.scr" /s >"$work/saver.log" 2>&1 &
program=$!
id=$(window_named '^demo3d$')
if [ -z "$id" ]; then
  fail "demo3d.scr /s showed no window: $(head -3 "$work/saver.log")"
  kill "$program" 2>/dev/null || true
else
  sleep 1.5
  eval "$(xdotool getwindowgeometry --shell "$id")"
  import -window root "$work/saver.png"
  lit=$(share_of "$work/saver.png" '#000000')
  xdotool mousemove 603 502
  sleep 1
  if [ "${WIDTH}x${HEIGHT}" = 1600x1200 ] && awk "BEGIN{exit !($lit < 0.999)}" && kill -0 "$program" 2>/dev/null; then
    pass "demo3d.scr /s covers the screen and draws; a 3-pixel move does not end it"
  else
    fail "demo3d.scr /s: window ${WIDTH}x${HEIGHT}, black share $lit, running: $(kill -0 "$program" 2>/dev/null && echo yes || echo no)"
  fi
  xdotool mousemove 660 540
  ended "$program" 30
  [ "$rc" = 0 ] && pass "a pointer move ends demo3d.scr /s, status 0" || fail "after a pointer move demo3d.scr /s: $rc"
fi
kill "$program" 2>/dev/null || true

# demo3d.scr /p HWND: draws into the window a host program made, ends with it.
wine "$win/tests/preview_host.exe" "$win/demo3d.scr" "$work/go" >"$work/preview.log" 2>&1 &
program=$!
for _ in $(seq 200); do grep -q '^window' "$work/preview.log" && break; sleep 0.1; done
read -r _ handle px py pw ph < <(grep '^window' "$work/preview.log" || echo "- - 0 0 0 0")
if [ "$handle" = - ]; then
  fail "preview_host made no window: $(head -3 "$work/preview.log")"
else
  sleep 2
  import -window root -crop "${pw}x${ph}+${px}+${py}" +repage "$work/preview.png"
  untouched=$(share_of "$work/preview.png" '#FF00FF')
  lit=$(share_of "$work/preview.png" '#000000')
  if awk "BEGIN{exit !($untouched < 0.01 && $lit < 0.999)}"; then
    pass "demo3d.scr /p $handle draws into the ${pw}x${ph} window it is given"
  else
    fail "demo3d.scr /p: $untouched of the window untouched, black share $lit (see /tmp/demo3d-windows-preview.png)"
    cp "$work/preview.png" /tmp/demo3d-windows-preview.png
  fi
fi
touch "$work/go"
ended "$program" 100
if [ "$rc" = 0 ] && grep -q '^ended 0 ' "$work/preview.log"; then
  pass "demo3d.scr /p ends when its window is destroyed ($(sed -n 's/^ended 0 //p' "$work/preview.log") ms)"
else
  fail "demo3d.scr /p after its window was destroyed: $(tail -1 "$work/preview.log")"
fi
kill "$program" 2>/dev/null || true

# demo3d.scr /c: the dialog shows the knobs and saves what is typed.
wine "$win/demo3d.scr" /c >"$work/config.log" 2>&1 &
program=$!
id=$(window_named '^demo3d settings$')
if [ -z "$id" ]; then
  fail "demo3d.scr /c showed no dialog: $(head -3 "$work/config.log")"
  kill "$program" 2>/dev/null || true
else
  sleep 0.5
  import -window "$id" "$work/dialog.png" 2>/dev/null || true
  xdotool windowactivate --sync "$id" 2>/dev/null || xdotool windowfocus "$id" 2>/dev/null || true
  sleep 0.3
  xdotool key ctrl+a type 40
  xdotool key Tab
  xdotool key ctrl+a type 7
  xdotool key Tab space Return
  ended "$program" 50
  saved=$(wine reg query 'HKCU\Software\demo3d' 2>/dev/null | tr -d '\r' | awk '$2 == "REG_DWORD" {print $1"="$3}' | sort | tr '\n' ' ')
  if [ "$rc" = 0 ] && [ "$saved" = "Delay=0x28 Fps=0x1 Objects=0x7 " ]; then
    pass "demo3d.scr /c saves the knobs typed into it: $saved"
  else
    fail "demo3d.scr /c: status $rc, saved: $saved"
  fi
fi
kill "$program" 2>/dev/null || true

[ "$failed" = 0 ] && echo "windows tests: ok" || { echo "windows tests: FAILED" >&2; exit 1; }
