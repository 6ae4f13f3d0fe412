#!/usr/bin/env bash
# Draws every picture of the README and docs/ again, with the program and its
# routines; the same tree gives the same files.
#   scripts/make-pictures.sh [BUILD_DIR]    (default build; built first)
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build}
scripts/build.sh "$dir" >/dev/null
out=docs/pictures
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A short run of the program itself, pages held a second and a half.
"$dir/demo3d" --backend headless --seed 4660 --frames 300 --page-hold 1.5 --record "$out/demo.gif"
# One frame of a longer run, when the first objects have come close.
"$dir/demo3d" --backend headless --seed 4660 --frames 450 --capture "450=$out/frame-450.png"

# Diagrams drawn with the routines into memory, as the examples do.
c++ -std=c++20 -O2 -I. -Iinclude docs/diagrams/diagrams.cpp "$dir/libdemo3d_routines.a" -o "$work/diagrams"
(cd "$work" && ./diagrams)
for name in cube-path overlap; do
    /usr/bin/convert "$work/$name.ppm" -define png:exclude-chunks=date,time -strip "$out/$name.png"
done
ls -l "$out"
