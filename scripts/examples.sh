#!/usr/bin/env bash
# Installs the routines from a build into a folder of its own, then builds the
# examples against that install (CMake package and pkg-config) and runs them.
#   scripts/examples.sh [BUILD_DIR]     (default build; built first)
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build}
scripts/build.sh "$dir"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cmake --install "$dir" --prefix "$work/prefix" >/dev/null

cmake -S examples -B "$work/examples" -G Ninja -DCMAKE_PREFIX_PATH="$work/prefix" >/dev/null
cmake --build "$work/examples" >/dev/null
"$work/examples/cube_corners"
(cd "$work" && "$work/examples/flight_frames" 80 40)
for f in "$work"/frame-040.ppm "$work"/frame-080.ppm; do
    head -c 2 "$f" | grep -q P6 || { echo "no picture in $f" >&2; exit 1; }
done

# The same through pkg-config, by hand.
PKG_CONFIG_PATH="$work/prefix/lib/pkgconfig" \
    c++ -std=c++20 examples/cube_corners.cpp -o "$work/cube_pc" \
    $(PKG_CONFIG_PATH="$work/prefix/lib/pkgconfig" pkg-config --cflags --libs demo3d)
"$work/cube_pc" >/dev/null
echo "examples: built against the installed package and ran"
