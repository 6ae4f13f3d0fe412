#!/usr/bin/env bash
# Makes the same headless captures and recordings with this tree and with a
# release, and fails unless every file is byte-identical. Run it before
# submitting a change that should show nothing new.
#   scripts/compare-release.sh [REF]    REF: the release to compare with
# COMPARE_BUILD names this tree's build folder (default build-compare).
set -euo pipefail
cd "$(dirname "$0")/.."
ref=${1:-$(cat scripts/release-ref)}
now_build=${COMPARE_BUILD:-build-compare}

work=$(mktemp -d)
trap 'git worktree remove --force "$work/release" >/dev/null 2>&1 || true; rm -rf "$work"' EXIT

echo "building this tree"
scripts/build.sh "$now_build" -DDEMO3D_TESTS=OFF -DDEMO3D_BENCH=OFF
echo "building $ref"
git worktree add --detach "$work/release" "$ref" >/dev/null
(cd "$work/release" && scripts/build.sh build -DDEMO3D_TESTS=OFF -DDEMO3D_BENCH=OFF)

# Every seed twice (VGA, EGA): captures of the pages and of every 100th frame,
# and a recording of the whole run.
run() {
    local binary=$1 out=$2 seed=$3 shape=$4
    local dir="$out/$seed-${shape:-vga}"
    mkdir -p "$dir"
    local captures=(--capture "title=$dir/title.png" --capture "final=$dir/final.png")
    for k in 1 100 200 300 400 500 600 700 800 900 1000; do captures+=(--capture "$k=$dir/$k.png"); done
    "$binary" --backend headless --seed "$seed" --frames 1000 $shape "${captures[@]}" --record "$dir/run.gif"
}
for seed in 1 4660 12345 40000 65535; do
    for shape in "" --ega; do
        run "$now_build/demo3d" "$work/now" "$seed" "$shape" &
        run "$work/release/build/demo3d" "$work/then" "$seed" "$shape" &
    done
    wait
done
# One recording with its own page hold.
"$now_build/demo3d" --backend headless --seed 7 --frames 300 --page-hold 0.5 --record "$work/now/hold.gif"
"$work/release/build/demo3d" --backend headless --seed 7 --frames 300 --page-hold 0.5 --record "$work/then/hold.gif"

files=$(cd "$work/then" && find . -type f | sort)
count=$(echo "$files" | wc -l)
if diff -r "$work/then" "$work/now" >/dev/null; then
    echo "identical: all $count files match $ref"
else
    diff -rq "$work/then" "$work/now" || true
    echo "DIFFERENT from $ref" >&2
    exit 1
fi
