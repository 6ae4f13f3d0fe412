#!/usr/bin/env bash
# Builds the browser page into build-web/ (index.html, demo3d.js, demo3d.wasm)
# with Debian's emscripten; zlib, libpng and giflib come from their Debian
# sources, built with emcc, so the page writes the same files the program does.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
out=${1:-build-web}
case $out in /*) ;; *) out=$root/$out ;; esac
work=$out/.work
deps=$work/deps
prefix=$deps/prefix

die() { echo "build-web: $*" >&2; exit 1; }
command -v emcc >/dev/null || die "emcc not found: install emscripten (scripts/setup.sh)"
command -v dpkg-source >/dev/null || die "dpkg-source not found: install dpkg-dev (scripts/setup.sh)"
# Debian's emscripten finds its JavaScript modules there.
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}

# The unpacked Debian source of a package (the gz file functions of zlib are not needed).
fetch() {
  local package=$1
  mkdir -p "$deps/src"
  if ! ls -d "$deps/src/$package"-*/ >/dev/null 2>&1; then
    (cd "$deps/src" && apt-get source -qq "$package" >/dev/null 2>"$deps/src/$package.log") ||
      die "cannot get the Debian source of $package (is there a deb-src line? see scripts/setup.sh): $(tail -1 "$deps/src/$package.log")"
  fi
  ls -d "$deps/src/$package"-*/ | head -1 | sed "s,/$,,"
}

library() {
  local name=$1 dir=$2
  shift 2
  local objects=()
  mkdir -p "$deps/obj/$name" "$prefix/lib"
  for source in "$@"; do
    local object=$deps/obj/$name/$(basename "$source" .c).o
    emcc -O2 -I"$dir" -I"$prefix/include" -c "$dir/$source" -o "$object"
    objects+=("$object")
  done
  rm -f "$prefix/lib/lib$name.a"
  emar rcs "$prefix/lib/lib$name.a" "${objects[@]}"
}

if [ ! -f "$prefix/lib/libz.a" ] || [ ! -f "$prefix/lib/libpng.a" ] || [ ! -f "$prefix/lib/libgif.a" ]; then
  echo "build-web: zlib, libpng and giflib from their Debian sources"
  mkdir -p "$prefix/include"
  z=$(fetch zlib)
  library z "$z" adler32.c compress.c crc32.c deflate.c \
    infback.c inffast.c inflate.c inftrees.c trees.c uncompr.c zutil.c
  cp "$z/zlib.h" "$z/zconf.h" "$prefix/include/"

  png=$(fetch libpng1.6)
  cp "$png/scripts/pnglibconf.h.prebuilt" "$png/pnglibconf.h"
  library png "$png" png.c pngerror.c pngget.c pngmem.c pngpread.c pngread.c pngrio.c pngrtran.c \
    pngrutil.c pngset.c pngtrans.c pngwio.c pngwrite.c pngwtran.c pngwutil.c
  cp "$png/png.h" "$png/pngconf.h" "$png/pnglibconf.h" "$prefix/include/"

  gif=$(fetch giflib)
  library gif "$gif" dgif_lib.c egif_lib.c gifalloc.c gif_err.c gif_font.c gif_hash.c \
    openbsd-reallocarray.c quantize.c
  cp "$gif/gif_lib.h" "$prefix/include/"
fi

# The font compiler runs here, so it is built for this machine.
mkdir -p "$work/host"
if [ ! -x "$work/host/psf2cpp" ] || [ tools/psf2cpp.cpp -nt "$work/host/psf2cpp" ]; then
  c++ -std=c++20 -O2 tools/psf2cpp.cpp -lz -o "$work/host/psf2cpp"
fi

# Size first: the page is fetched by every visitor.
emcmake cmake -S . -B "$work/cmake" -G Ninja -DCMAKE_BUILD_TYPE=MinSizeRel \
  -DCMAKE_CXX_FLAGS_MINSIZEREL="-Oz -flto -DNDEBUG" -DCMAKE_EXE_LINKER_FLAGS=-flto \
  -DDEMO3D_TESTS=OFF -DDEMO3D_BENCH=OFF -DDEMO3D_PSF2CPP="$work/host/psf2cpp" \
  -DZLIB_LIBRARY="$prefix/lib/libz.a" -DZLIB_INCLUDE_DIR="$prefix/include" \
  -DPNG_LIBRARY="$prefix/lib/libpng.a" -DPNG_PNG_INCLUDE_DIR="$prefix/include" \
  -DGIF_LIBRARY="$prefix/lib/libgif.a" -DGIF_INCLUDE_DIR="$prefix/include" >/dev/null
cmake --build "$work/cmake" -j "$(nproc)" --target demo3d

cp "$work/cmake/index.html" "$work/cmake/demo3d.js" "$work/cmake/demo3d.wasm" "$out/"
echo "build-web: $out/index.html, demo3d.js, demo3d.wasm"
