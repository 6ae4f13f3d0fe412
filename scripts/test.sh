#!/usr/bin/env bash
# Sets up, then runs everything that checks demo3d, in this order:
# - the suite in a normal build, then the browser page and the Windows build
#   (under wine) against it;
# - the suite under the address, undefined and float-cast-overflow
#   sanitizers, a 2000-frame headless run, and one share of the soak;
# - the suite without the optional parts (no SDL window, no libchafa sixel),
#   whose tests must pass or skip;
# - the examples against an installed package, the Debian package itself,
#   and the pictures of the docs drawn again, unchanged;
# - every fuzz target for a minute.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh

scripts/build.sh build
ctest --test-dir build --output-on-failure -j "$(nproc)"
tests/web/run.sh build
tests/windows/run.sh build

scripts/build.sh build-sanitize -DDEMO3D_SANITIZE=ON -DDEMO3D_BENCH=OFF
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build-sanitize --output-on-failure -j "$(nproc)"

echo "headless run of 2000 frames under the sanitizers"
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
build-sanitize/demo3d --backend headless --seed 4660 --frames 2000 \
  --capture title="$out/title.png" --capture 2000="$out/2000.png" --capture final="$out/final.png"
echo "headless sanitizer run: ok"
# One share of the soak a run, a different one each day.
share=$((10#$(date +%j) % 5 + 1))
echo "soak: share $share of 5"
SOAK_BUILD=build-sanitize scripts/soak.sh "$share" 5

# The fewest libraries: no window, no sixel, and the small command-line reader
# the browser's build has.
scripts/build.sh build-minimal -DDEMO3D_WINDOW=OFF -DDEMO3D_SIXEL=OFF -DDEMO3D_CLI11=OFF -DDEMO3D_BENCH=OFF
ctest --test-dir build-minimal --output-on-failure -j "$(nproc)"

scripts/examples.sh build
scripts/package.sh build-package
scripts/make-pictures.sh build >/dev/null
git diff --exit-code --stat -- docs/pictures || { echo "docs/pictures differ from what the program draws" >&2; exit 1; }

echo "fuzzing every target for 60 s"
scripts/fuzz.sh 60
