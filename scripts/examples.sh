#!/usr/bin/env bash
# Installs the routines from a build into a folder of their own, then builds
# the examples against that install (CMake package and pkg-config) and runs them.
#   scripts/examples.sh [BUILD_DIR]     (default build; the routines built first)
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build}
# The routines' package needs the library and the files beside it, not the program.
cmake -S . -B "$dir" -G Ninja -DDEMO3D_WERROR=ON >/dev/null
cmake --build "$dir" --target demo3d_routines demo3d_changelog demo3d
[ -x /usr/bin/convert ] || { echo "examples: ImageMagick's convert not found (scripts/setup.sh)" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cmake --install "$dir" --prefix "$work/prefix" --component dev >/dev/null

cmake -S examples -B "$work/examples" -G Ninja -DCMAKE_PREFIX_PATH="$work/prefix" >/dev/null
cmake --build "$work/examples"
"$work/examples/cube_corners"
(cd "$work" && "$work/examples/flight_frames" 80 40)
# Drawn with the routines alone, its frames are the program's own: the same
# seed's captures, pixel for pixel.
"$dir/demo3d" --backend headless --seed 4660 --no-pages --frames 80 \
    --capture 40="$work/capture-040.png" --capture 80="$work/capture-080.png"
for n in 040 080; do
    /usr/bin/convert "$work/frame-$n.ppm" "rgb:$work/frame-$n.rgb"
    /usr/bin/convert "$work/capture-$n.png" "rgb:$work/capture-$n.rgb"
    cmp -s "$work/frame-$n.rgb" "$work/capture-$n.rgb" ||
        { echo "examples: flight_frames' frame $n differs from the program's capture of it" >&2; exit 1; }
done

# The same through pkg-config, by hand.
export PKG_CONFIG_PATH="$work/prefix/lib/pkgconfig"
c++ -std=c++20 examples/cube_corners.cpp -o "$work/cube_pc" $(pkg-config --cflags --libs demo3d)
"$work/cube_pc" >/dev/null

# A user has include/ on the path, and our folders only below demo3d/: a
# scene/ or render/ of their own never meets ours. So with both the package's
# flags and its CMake target, "scene/records.h" must not be found.
mkdir "$work/reach"
cat > "$work/reach/reach.cpp" <<'CPP'
#if __has_include("scene/records.h") || __has_include("render/drawing.h")
#error "an installed header is reachable without demo3d/"
#endif
#include "demo3d/scene/records.h"
#include "demo3d/routines.h"
int main() { return demo3d::Canvas(2, 2).getmaxx() == 1 ? 0 : 1; }
CPP
cat > "$work/reach/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.20)
project(reach LANGUAGES CXX)
set(CMAKE_CXX_STANDARD 20)
find_package(demo3d 1.0 REQUIRED)
add_executable(reach reach.cpp)
target_link_libraries(reach PRIVATE demo3d::routines)
CMAKE
# Each header stands alone there too.
(cd "$work/prefix/include" && find demo3d -name '*.h') | while read -r header; do
    echo "#include \"$header\"" | c++ -std=c++20 -fsyntax-only -x c++ $(pkg-config --cflags demo3d) - ||
        { echo "$header does not compile alone" >&2; exit 1; }
done
c++ -std=c++20 "$work/reach/reach.cpp" -o "$work/reach_pc" $(pkg-config --cflags --libs demo3d)
"$work/reach_pc"
cmake -S "$work/reach" -B "$work/reach/build" -G Ninja -DCMAKE_PREFIX_PATH="$work/prefix" >/dev/null
cmake --build "$work/reach/build" >/dev/null
"$work/reach/build/reach"
echo "examples: built against the installed package and ran, frames as the program draws them; its headers only under demo3d/"
