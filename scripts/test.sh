#!/usr/bin/env bash
# Sets up, then runs the tests three times: a normal build, one under the
# address, undefined and float-cast-overflow sanitizers (with a 2000-frame
# headless run), and one without its optional parts (no SDL window, no
# libchafa sixel), whose tests must pass or skip.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh

scripts/build.sh build
ctest --test-dir build --output-on-failure -j "$(nproc)"

scripts/build.sh build-sanitize -DDEMO3D_SANITIZE=ON -DDEMO3D_BENCH=OFF
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build-sanitize --output-on-failure -j "$(nproc)"

echo "headless run of 2000 frames under the sanitizers"
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
build-sanitize/demo3d --backend headless --seed 4660 --frames 2000 \
  --capture title="$out/title.png" --capture 2000="$out/2000.png" --capture final="$out/final.png"
echo "headless sanitizer run: ok"

scripts/build.sh build-minimal -DDEMO3D_WINDOW=OFF -DDEMO3D_SIXEL=OFF -DDEMO3D_BENCH=OFF
ctest --test-dir build-minimal --output-on-failure -j "$(nproc)"
