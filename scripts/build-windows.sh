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

# Two builds of one commit are the same bytes wherever they are made: no
# build folder's path in what is compiled (the last map that fits is used),
# no time in the programs (cmake/windows.cmake), the zip's times the commit's.
paths="-ffile-prefix-map=$root=. -ffile-prefix-map=$deps=deps"
# Libraries built with other flags are built again.
if [ -d "$deps" ] && [ "$(cat "$deps/flags" 2>/dev/null)" != "$paths" ]; then
  rm -rf "$prefix" "$deps/obj"
fi
mkdir -p "$deps"
echo "$paths" >"$deps/flags"

# shellcheck source=scripts/lib/debsources.sh
. scripts/lib/debsources.sh
# shellcheck disable=SC2086 # the compiler with its flags, as one word list
build_debian_libraries "$triple-gcc-posix $paths" $triple-ar

if [ ! -f "$prefix/lib/libSDL2.a" ]; then
  echo "build-windows: SDL2 from its Debian source"
  sdl=$(fetch libsdl2)
  # Only video and events are used: no sound, joysticks or sensors to set up.
  cmake -S "$sdl" -B "$deps/obj/sdl2" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_FIND_ROOT_PATH="$prefix" \
    -DCMAKE_C_FLAGS="$paths" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL2_DISABLE_SDL2MAIN=ON \
    -DSDL_AUDIO=OFF -DSDL_JOYSTICK=OFF -DSDL_HAPTIC=OFF -DSDL_HIDAPI=OFF -DSDL_SENSOR=OFF \
    -DSDL_POWER=OFF -DSDL_LOCALE=OFF -DSDL_MISC=OFF >"$deps/sdl2-configure.log" ||
    die "SDL2 does not configure: see $deps/sdl2-configure.log"
  cmake --build "$deps/obj/sdl2" -j "$(nproc)" >"$deps/sdl2-build.log" || die "SDL2 does not build: see $deps/sdl2-build.log"
  cmake --install "$deps/obj/sdl2" >/dev/null
fi

# shellcheck source=scripts/lib/hostfont.sh
. scripts/lib/hostfont.sh
psf2cpp=$(host_psf2cpp "$work/host")

# The icon: the desktop icon's frame, at the sizes Windows shows, cut from a
# frame of the native program: $DEMO3D_NATIVE, or one built here without its
# optional parts.
# shellcheck source=scripts/lib/native.sh
. scripts/lib/native.sh
native=$(native_program "$work/native")
[ -x /usr/bin/convert ] || die "ImageMagick's convert not found: install imagemagick (scripts/setup.sh)"
rm -rf "$work/icons"
desktop/make-icons.sh "$native" "$work/icons" 16 24 32 48 256
/usr/bin/convert "$work/icons"/demo3d-{16,24,32,48,256}.png "$work/icons/demo3d.ico"

# Optimised as the Linux build is (-O2), without its debugging information.
cmake -S . -B "$work/cmake" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_CXX_FLAGS="$paths" -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" -DCMAKE_EXE_LINKER_FLAGS=-s \
  -DDEMO3D_ICON="$work/icons/demo3d.ico" \
  -DCMAKE_FIND_ROOT_PATH="$prefix" -DCMAKE_PREFIX_PATH="$prefix" -DDEMO3D_WERROR=ON \
  -DDEMO3D_TESTS=OFF -DDEMO3D_BENCH=OFF -DDEMO3D_PSF2CPP="$psf2cpp" \
  "${library_flags[@]}" >/dev/null
cmake --build "$work/cmake" -j "$(nproc)" --target demo3d demo3d_scr demo3d_windows_tests

cp "$work/cmake/demo3d.exe" "$work/cmake/demo3d.scr" "$out/"
mkdir -p "$out/tests"
cp "$work/cmake/tests/app/windows/"*.exe "$out/tests/"
rm -rf "$work/zip" && mkdir -p "$work/zip/demo3d"
cp "$out/demo3d.exe" "$out/demo3d.scr" "$work/zip/demo3d/"
cp README.md "$work/zip/demo3d/README.md"
cp LICENSE "$work/zip/demo3d/LICENSE.txt"
# The libraries linked in ask that their notices go with the program, and so
# do the parts of them that carry notices of their own (tests/app/windows/notices.py
# checks this list against the link map).
notice_of() {
  awk '/\/\*/ { block = ""; inside = 1 }
       inside { block = block $0 "\n" }
       inside && /\*\// { inside = 0; if (block ~ /Copyright/ && block !~ /Sam Lantinga/) { printf "%s", block; exit } }' "$1"
}
part_notice() {
  printf '\n\n%s carries a notice of its own:\n\n' "$1"
}
licenses=$work/zip/demo3d/licenses
mkdir -p "$licenses"
sdl=$(fetch libsdl2)
{
  cat "$sdl/LICENSE.txt"
  for part in src/joystick/controller_type.c src/render/software/SDL_rotate.c src/stdlib/SDL_qsort.c; do
    part_notice "$part"
    notice_of "$sdl/$part"
  done
  part_notice src/video/yuv2rgb/yuv_rgb.c
  cat "$sdl/src/video/yuv2rgb/LICENSE"
} >"$licenses/SDL2.txt"
cp "$(fetch zlib)/LICENSE" "$licenses/zlib.txt"
cp "$(fetch libpng1.6)/LICENSE" "$licenses/libpng.txt"
gif=$(fetch giflib)
{
  cat "$gif/COPYING"
  part_notice openbsd-reallocarray.c
  notice_of "$gif/openbsd-reallocarray.c"
  # It names the MIT licence, whose terms are these.
  printf '\n'
  sed -n '/^Permission/,$p' LICENSE
} >"$licenses/giflib.txt"
cp /usr/share/doc/mingw-w64-x86-64-dev/copyright "$licenses/mingw-w64.txt"
cp /usr/share/doc/gcc-mingw-w64-x86-64-posix-runtime/copyright "$licenses/gcc-runtime.txt"
rm -f "$out/demo3d-windows.zip"
when=${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct 2>/dev/null || echo 315532800)}
find "$work/zip" -exec touch -d "@$when" {} +
(cd "$work/zip" && find demo3d | LC_ALL=C sort | TZ=UTC zip -qX "$out/demo3d-windows.zip" -@)
echo "build-windows: $out/demo3d.exe, demo3d.scr, demo3d-windows.zip"
