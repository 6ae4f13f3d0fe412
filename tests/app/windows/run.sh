#!/usr/bin/env bash
# The Windows build under wine, against the Linux build:
#   tests/app/windows/run.sh [LINUX_BUILD_DIR] (default build)
# Builds build-windows/ first (its dependencies are cached there). Checks:
# the zip's notices against the link maps; both programs' icon, version and
# manifest; a second build in another folder byte for byte the same; headless
# captures and recordings byte-identical to Linux's; names in any script and
# long paths; the window's title page on an X server, ended by keys;
# demo3d.scr /s fullscreen, ended by a pointer move; /p drawing into another
# program's window until it is destroyed; /c saving its knobs; the
# screensaver's command lines; errors.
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

DEMO3D_NATIVE=$native/demo3d scripts/build-windows.sh >/dev/null
win=$root/build-windows
failed=0
fail() { echo "FAIL: $*"; failed=1; }
pass() { echo "ok: $*"; }

# --- The program files ---------------------------------------------------------
if out=$(python3 tests/app/windows/notices.py "$win" 2>&1); then pass "$out"; else fail "notices missing from the zip: $out"; fi

# Icon, version and manifest in both programs, as objdump lists the resource
# types: 3 and 14 the icon, 16 the version, 24 the manifest.
version=$("$native/demo3d" --version | awk '{print $NF}')
for program in demo3d.exe demo3d.scr; do
  types=$(x86_64-w64-mingw32-objdump -p "$win/$program" | sed -n '/The .rsrc Resource Directory section/,/^$/p' |
    awk '/^0[0-9a-f]+   Entry: ID:/ {sub(",", "", $4); print $4}' | xargs printf '%d ')
  settings=0
  for setting in 'dpiAwareness xmlns="http://schemas.microsoft.com/SMI/2016/WindowsSettings">PerMonitorV2' \
    'longPathAware xmlns="http://schemas.microsoft.com/SMI/2016/WindowsSettings">true' \
    'activeCodePage xmlns="http://schemas.microsoft.com/SMI/2019/WindowsSettings">UTF-8' \
    'name="Microsoft.Windows.Common-Controls" version="6.0.0.0"'; do
    grep -aqF "$setting" "$win/$program" && settings=$((settings + 1))
  done
  # The screensaver wants no console at all; demo3d.exe is a console program.
  subsystem=$(x86_64-w64-mingw32-objdump -p "$win/$program" | awk '$1 == "Subsystem" {print $3, $4}')
  want_subsystem="(Windows CUI)"
  [ $program = demo3d.scr ] && want_subsystem="(Windows GUI)"
  given=$(strings -el "$win/$program" | awk '/^(ProductVersion|FileVersion|OriginalFilename)$/ {getline v; printf "%s=%s ", $0, v}')
  resources=0
  for type in 3 14 16 24; do [[ " $types" == *" $type "* ]] && resources=$((resources + 1)); done
  if [ "$resources" = 4 ] && [ "$settings" = 4 ] && [ "$subsystem" = "$want_subsystem" ] &&
    [ "$given" = "FileVersion=$version OriginalFilename=$program ProductVersion=$version " ]; then
    pass "$program has its icon, version $version and manifest (resource types ${types% }), subsystem $subsystem"
  else
    fail "$program: resource types ${types% }, $settings of 4 manifest settings, subsystem $subsystem, version resource: $given"
  fi
done

# Two builds of one commit, in two folders, are the same bytes: demo3d built
# again from nothing beside its libraries, which are kept.
again=$win/.work/again
rm -rf "$again/.work/cmake"
if DEMO3D_NATIVE=$native/demo3d scripts/build-windows.sh "$again" >"$again.log" 2>&1; then
  differ=()
  for file in demo3d.exe demo3d.scr demo3d-windows.zip; do cmp -s "$win/$file" "$again/$file" || differ+=("$file"); done
  [ ${#differ[@]} = 0 ] && pass "a second build in another folder is byte for byte the same" ||
    fail "a second build in another folder differs in ${differ[*]}"
else
  fail "the second build failed: $(tail -3 "$again.log")"
fi

export WINEPREFIX=$win/.work/wine WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" WINEARCH=win64
unset WAYLAND_DISPLAY
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  DISPLAY= wineboot -i >/dev/null 2>&1 || true
fi
if ! version=$(DISPLAY= wine "$win/demo3d.exe" --version 2>/dev/null) || [ -z "$version" ]; then
  echo "windows tests: SKIPPED, wine cannot start demo3d.exe here"
  exit "$failed"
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
# shellcheck source=scripts/lib/golden.sh
. scripts/lib/golden.sh
mapfile -t golden < <(golden_runs)
for line in "${golden[@]}"; do
  read -r dir args <<<"$line"
  # shellcheck disable=SC2086 # the arguments are words
  pixels "$dir" $args
  [ ${#runs[@]} -lt 4 ] || wait_runs
done
long=()
for k in 1000 2000 3000 4000 5000 6000 7000 8000 9000 10000; do long+=(--capture "$k=$k.png"); done
pixels long --backend headless --seed 777 --frames 10000 "${long[@]}"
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
2|demo3d.exe|--root|unknown option '--root'
1|demo3d.exe|--window-id 1000000000|no such window
2|demo3d.scr|/p|window handle
2|demo3d.scr|/x|/x
0|demo3d.scr|--backend headless --seed 3 --frames 2 --capture 2=two.png|
CASES
# This build's help speaks of Windows: nothing of X, its daemon or its signals.
wine "$win/demo3d.exe" --help >"$work/stdout" 2>/dev/null || true
if said=$(grep -oE "X window|XSCREENSAVER_WINDOW|xscreensaver|SIGTERM|--root" "$work/stdout"); then
  fail "demo3d.exe --help speaks of X: $(echo $said)"
else
  pass "demo3d.exe --help has no X-only words"
fi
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

# Names outside any ANSI code page, as a file and as a folder, written where
# they are named; a message gives the name as typed, in UTF-8 where it is
# redirected and through the console where there is one (script(1) gives
# wine a terminal, which wine makes the program's console).
"$native/demo3d" --backend headless --seed 5 --frames 3 --capture title="$work/title5.png" >/dev/null
for name in 日本 Ελληνικά 🎲😀; do
  rm -rf "$work/names" && mkdir -p "$work/names/$name"
  (cd "$work/names" && wine "$win/demo3d.exe" --backend headless --seed 5 --frames 3 \
    --capture "title=$name.png" --capture "title=$name/$name.png" --record "$name/$name.gif" >"$work/stdout" 2>&1)
  if cmp -s "$work/names/$name.png" "$work/title5.png" && cmp -s "$work/names/$name/$name.png" "$work/title5.png" &&
    [ -s "$work/names/$name/$name.gif" ]; then
    pass "$name.png, $name/$name.png and $name/$name.gif are written under those names"
  else
    fail "names in $name: $(cd "$work/names" && find . -type f | tr '\n' ' ') said: $(head -3 "$work/stdout")"
  fi
  rc=0
  (cd "$work/names" && wine "$win/demo3d.exe" --backend headless --frames 3 --capture "title=no$name/$name.png" \
    >"$work/stdout" 2>"$work/stderr") || rc=$?
  [ "$rc" = 2 ] && grep -qF "no$name/$name.png: " "$work/stderr" &&
    pass "a folder no$name that is not there: status 2, the name as typed" ||
    fail "a folder no$name that is not there: status $rc, said: $(head -3 "$work/stderr")"
  # wine's console writes each half of a surrogate pair alone, so emoji are
  # left to the redirected case.
  [[ $name == 🎲* ]] && continue
  (cd "$work/names" && script -qec "wine '$win/demo3d.exe' --backend headless --frames 3 --capture 'title=no$name/$name.png'" \
    /dev/null </dev/null | sed 's/\x1b\[[?0-9;]*[a-zA-Z]//g' >"$work/console") || true
  grep -qF "no$name/$name.png: " "$work/console" &&
    pass "on a console the message gives no$name/$name.png as typed" ||
    fail "on a console the message says: $(head -3 "$work/console")"
done
(cd "$work" && script -qec "wine '$win/demo3d.exe' --help" /dev/null </dev/null |
  sed 's/\x1b\[[?0-9;]*[a-zA-Z]//g' >"$work/console") || true
grep -q -- '--capture' "$work/console" && pass "on a console --help is shown" ||
  fail "on a console --help says: $(head -3 "$work/console")"

# Full paths of 250 to 300 characters, past MAX_PATH (260) with and without
# the .tmp-PID suffix, in one run: named relative to the current folder in
# one folder, absolute in another of the same length.
long=$work/long
relative=$(printf 'r%.0s' $(seq 200))
absolute=$(printf 'a%.0s' $(seq 200))
mkdir -p "$long/$relative" "$long/$absolute"
windows_long=Z:$(tr / '\\' <<<"$long")
files=() captures=()
for length in 250 255 259 260 261 280 300; do
  # Z:, the folders, the separators and ".png" take the rest.
  file=$(printf "%0$((length - ${#windows_long} - 200 - 6))d" "$length").png
  files+=("$file")
  captures+=(--capture "title=$relative/$file" --capture "title=$windows_long\\$absolute\\$file")
done
"$native/demo3d" --backend headless --seed 6 --frames 2 --capture "title=$work/title6.png" >/dev/null
rc=0
(cd "$long" && wine "$win/demo3d.exe" --backend headless --seed 6 --frames 2 "${captures[@]}" >"$work/stdout" 2>&1) ||
  rc=$?
same=0
for file in "${files[@]}"; do
  cmp -s "$long/$relative/$file" "$work/title6.png" && cmp -s "$long/$absolute/$file" "$work/title6.png" &&
    same=$((same + 1))
done
if [ "$rc" = 0 ] && [ "$same" = ${#files[@]} ] && [ -z "$(find "$long" -name '*.tmp-*')" ]; then
  pass "paths of 250 to 300 characters are written, relative and absolute"
else
  fail "long paths: status $rc, $same of ${#files[@]} lengths written, said: $(head -3 "$work/stdout")"
fi
rm -rf "$long"

for table in saverline systempath; do
  if out=$(wine "$win/tests/${table}_test.exe" 2>&1); then pass "$out"; else fail "$out"; fi
done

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

# demo3d.scr /s ends, as Windows' own savers do, when another window is made
# the active one.
if command -v xterm >/dev/null; then
  wine "$win/demo3d.scr" /s >"$work/saver.log" 2>&1 &
  program=$!
  id=$(window_named '^demo3d$')
  if [ -z "$id" ]; then
    fail "demo3d.scr /s showed no window: $(head -3 "$work/saver.log")"
  else
    sleep 1.5
    xterm -T demo3d-other -e sleep 60 &
    other=$!
    other_id=$(window_named '^demo3d-other$')
    [ -n "$other_id" ] && xdotool windowactivate "$other_id" 2>/dev/null
    ended "$program" 50
    [ "$rc" = 0 ] && pass "demo3d.scr /s ends when another window is activated, status 0" ||
      fail "after another window was activated demo3d.scr /s: $rc"
    kill "$other" 2>/dev/null || true
  fi
  kill "$program" 2>/dev/null || true
else
  echo "skipped: /s and another window, xterm is not installed"
fi

# Started as Explorer starts it (a double click), demo3d.exe lets go of the
# console window it was given, so only the demo shows; started from a command
# prompt, it keeps the console it shares.
visible_named() { xdotool search --onlyvisible --name "$1" 2>/dev/null | head -1 || true; }
for how in explorer prompt; do
  if [ $how = explorer ]; then
    wine start /wait /unix "$win/demo3d.exe" --seed 3 >"$work/start.log" 2>&1 &
  else
    wine start /wait cmd /c "$(winepath -w "$win/demo3d.exe")" --seed 3 >"$work/start.log" 2>&1 &
  fi
  program=$!
  started="started as Explorer starts it"
  [ $how = prompt ] && started="started from a command prompt"
  id=$(window_named '^demo3d$')
  sleep 1
  console=$(visible_named 'demo3d\.exe$|cmd\.exe$')
  if [ -z "$id" ]; then
    fail "$started, demo3d.exe showed no window: $(head -3 "$work/start.log")"
  elif [ $how = explorer ] && [ -n "$console" ]; then
    fail "$started, a console window is left: $(xdotool getwindowname "$console")"
  elif [ $how = prompt ] && [ -z "$console" ]; then
    fail "$started, its console window went away"
  else
    pass "$started, demo3d.exe shows its window $([ $how = explorer ] && echo alone || echo beside the prompt\'s console)"
  fi
  if [ -n "$id" ]; then
    xdotool windowactivate --sync "$id" 2>/dev/null || xdotool windowfocus "$id" 2>/dev/null || true
    for _ in 1 2 3; do xdotool key space; sleep 0.7; done
  fi
  ended "$program" 50
  [ "$rc" = 0 ] || fail "$started, demo3d.exe ended: $rc"
  kill "$program" 2>/dev/null || true
done
# With its console let go, a message is shown in a box, which Return closes.
wine start /wait /unix "$win/demo3d.exe" --window-id 1000000000 >"$work/start.log" 2>&1 &
program=$!
id=$(window_named '^demo3d$')
[ -n "$id" ] && { xdotool windowactivate --sync "$id" 2>/dev/null || true; sleep 0.5; xdotool key Return; }
ended "$program" 50
[ -n "$id" ] && [ "$rc" = 1 ] && pass "started as Explorer starts it, a message is shown in a box, status 1" ||
  fail "started as Explorer starts it with a bad window: box ${id:-none}, status $rc"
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
