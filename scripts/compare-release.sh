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

# The golden set, with this tree and with the release.
. scripts/lib/golden.sh
case $now_build in /*) ;; *) now_build=$PWD/$now_build ;; esac
golden_make "$work/now" "$(nproc)" "$now_build/demo3d"
golden_make "$work/then" "$(nproc)" "$work/release/build/demo3d"

files=$(cd "$work/then" && find . -type f | sort)
count=$(echo "$files" | wc -l)
if diff -r "$work/then" "$work/now" >/dev/null; then
    echo "identical: all $count files match $ref"
else
    diff -rq "$work/then" "$work/now" || true
    echo "DIFFERENT from $ref" >&2
    exit 1
fi
