#!/usr/bin/env bash
# Cross-builds demo3d for 64-bit Windows into build-windows/ with Debian's
# mingw-w64: demo3d.exe, demo3d.scr (the same program as a screensaver) and
# demo3d-windows.zip with both, the README and the libraries' licences. SDL2, zlib, libpng and giflib
# come from their Debian sources, built once with mingw into build-windows/.work
# and linked in statically, so the two programs need no DLL beside them.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
out=${1:-build-windows}
case $out in /*) ;; *) out=$root/$out ;; esac
work=$out/.work
deps=$work/deps
prefix=$deps/prefix
triple=x86_64-w64-mingw32
toolchain=$root/cmake/mingw-w64-x86_64.cmake

die() { echo "build-windows: $*" >&2; exit 1; }
command -v $triple-gcc-posix >/dev/null || die "$triple-gcc-posix not found: install the mingw-w64 compilers (scripts/setup.sh)"
command -v dpkg-source >/dev/null || die "dpkg-source not found: install dpkg-dev (scripts/setup.sh)"
command -v zip >/dev/null || die "zip not found (scripts/setup.sh)"

# shellcheck source=scripts/lib/debsources.sh
. scripts/lib/debsources.sh
build_debian_libraries $triple-gcc-posix $triple-ar

if [ ! -f "$prefix/lib/libSDL2.a" ]; then
  echo "build-windows: SDL2 from its Debian source"
  sdl=$(fetch libsdl2)
  # Only video and events are used: no sound, joysticks or sensors to set up.
  cmake -S "$sdl" -B "$deps/obj/sdl2" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_FIND_ROOT_PATH="$prefix" \
    -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL2_DISABLE_SDL2MAIN=ON \
    -DSDL_AUDIO=OFF -DSDL_JOYSTICK=OFF -DSDL_HAPTIC=OFF -DSDL_HIDAPI=OFF -DSDL_SENSOR=OFF \
    -DSDL_POWER=OFF -DSDL_LOCALE=OFF -DSDL_MISC=OFF >"$deps/sdl2-configure.log" ||
    die "SDL2 does not configure: see $deps/sdl2-configure.log"
  cmake --build "$deps/obj/sdl2" -j "$(nproc)" >"$deps/sdl2-build.log" || die "SDL2 does not build: see $deps/sdl2-build.log"
  cmake --install "$deps/obj/sdl2" >/dev/null
fi

# The font compiler runs here, so it is built for this machine.
mkdir -p "$work/host"
if [ ! -x "$work/host/psf2cpp" ] || [ tools/psf2cpp.cpp -nt "$work/host/psf2cpp" ]; then
  c++ -std=c++20 -O2 tools/psf2cpp.cpp -lz -o "$work/host/psf2cpp"
fi

# Optimised as the Linux build is (-O2), without its debugging information.
cmake -S . -B "$work/cmake" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" -DCMAKE_EXE_LINKER_FLAGS=-s \
  -DCMAKE_FIND_ROOT_PATH="$prefix" -DCMAKE_PREFIX_PATH="$prefix" -DDEMO3D_WERROR=ON \
  -DDEMO3D_TESTS=OFF -DDEMO3D_BENCH=OFF -DDEMO3D_PSF2CPP="$work/host/psf2cpp" \
  -DZLIB_LIBRARY="$prefix/lib/libz.a" -DZLIB_INCLUDE_DIR="$prefix/include" \
  -DPNG_LIBRARY="$prefix/lib/libpng.a" -DPNG_PNG_INCLUDE_DIR="$prefix/include" \
  -DGIF_LIBRARY="$prefix/lib/libgif.a" -DGIF_INCLUDE_DIR="$prefix/include" >/dev/null
cmake --build "$work/cmake" -j "$(nproc)" --target demo3d demo3d_scr demo3d_windows_tests

cp "$work/cmake/demo3d.exe" "$work/cmake/demo3d.scr" "$out/"
mkdir -p "$out/tests"
cp "$work/cmake/tests/app/windows/"*.exe "$out/tests/"
rm -rf "$work/zip" && mkdir -p "$work/zip/demo3d"
cp "$out/demo3d.exe" "$out/demo3d.scr" "$work/zip/demo3d/"
cp README.md "$work/zip/demo3d/README.md"
# The libraries linked in ask that their notices go with the program.
mkdir -p "$work/zip/demo3d/licenses"
cp "$(fetch libsdl2)/LICENSE.txt" "$work/zip/demo3d/licenses/SDL2.txt"
cp "$(fetch zlib)/LICENSE" "$work/zip/demo3d/licenses/zlib.txt"
cp "$(fetch libpng1.6)/LICENSE" "$work/zip/demo3d/licenses/libpng.txt"
cp "$(fetch giflib)/COPYING" "$work/zip/demo3d/licenses/giflib.txt"
cp /usr/share/doc/mingw-w64-x86-64-dev/copyright "$work/zip/demo3d/licenses/mingw-w64.txt"
cp /usr/share/doc/gcc-mingw-w64-x86-64-posix-runtime/copyright "$work/zip/demo3d/licenses/gcc-runtime.txt"
rm -f "$out/demo3d-windows.zip"
(cd "$work/zip" && zip -qr "$out/demo3d-windows.zip" demo3d)
echo "build-windows: $out/demo3d.exe, demo3d.scr, demo3d-windows.zip"
