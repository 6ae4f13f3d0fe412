# zlib, libpng and giflib built from their Debian sources into a prefix of
# static libraries, for the builds that cannot use Debian's own (the browser's
# with emcc, Windows' with mingw). Sourced; the caller sets `deps` (where the
# sources and objects go), `prefix` (include/ and lib/), and defines `die`.
#   build_debian_libraries CC AR    (e.g. emcc emar)
# Nothing is built again while the three libraries are there. It sets
# `library_flags` to the CMake arguments that point demo3d's build at them.

# The unpacked Debian source of a package.
fetch() {
  local package=$1
  mkdir -p "$deps/src"
  if ! ls -d "$deps/src/$package"-*/ >/dev/null 2>&1; then
    (cd "$deps/src" && apt-get source -qq "$package" >/dev/null 2>"$deps/src/$package.log") ||
      die "cannot get the Debian source of $package (is there a deb-src line? see scripts/setup.sh): $(tail -1 "$deps/src/$package.log")"
  fi
  ls -d "$deps/src/$package"-*/ | head -1 | sed "s,/$,,"
}

# library CC AR NAME DIR SOURCE...: lib/libNAME.a from the sources, compiled side by side.
library() {
  local cc=$1 ar=$2 name=$3 dir=$4
  shift 4
  local objects=()
  mkdir -p "$deps/obj/$name" "$prefix/lib"
  for source in "$@"; do
    local object=$deps/obj/$name/$(basename "$source" .c).o
    $cc -O2 -I"$dir" -I"$prefix/include" -c "$dir/$source" -o "$object" &
    objects+=("$object")
  done
  wait
  rm -f "$prefix/lib/lib$name.a"
  $ar rcs "$prefix/lib/lib$name.a" "${objects[@]}"
}

build_debian_libraries() {
  local cc=$1 ar=$2
  library_flags=(
    -DZLIB_LIBRARY="$prefix/lib/libz.a" -DZLIB_INCLUDE_DIR="$prefix/include"
    -DPNG_LIBRARY="$prefix/lib/libpng.a" -DPNG_PNG_INCLUDE_DIR="$prefix/include"
    -DGIF_LIBRARY="$prefix/lib/libgif.a" -DGIF_INCLUDE_DIR="$prefix/include"
  )
  if [ -f "$prefix/lib/libz.a" ] && [ -f "$prefix/lib/libpng.a" ] && [ -f "$prefix/lib/libgif.a" ]; then
    return 0
  fi
  echo "zlib, libpng and giflib from their Debian sources ($cc)"
  mkdir -p "$prefix/include"
  local z png gif
  # The gz file functions of zlib are not needed.
  z=$(fetch zlib)
  library "$cc" "$ar" z "$z" adler32.c compress.c crc32.c deflate.c \
    infback.c inffast.c inflate.c inftrees.c trees.c uncompr.c zutil.c
  cp "$z/zlib.h" "$z/zconf.h" "$prefix/include/"

  png=$(fetch libpng1.6)
  cp "$png/scripts/pnglibconf.h.prebuilt" "$png/pnglibconf.h"
  library "$cc" "$ar" png "$png" png.c pngerror.c pngget.c pngmem.c pngpread.c pngread.c pngrio.c pngrtran.c \
    pngrutil.c pngset.c pngtrans.c pngwio.c pngwrite.c pngwtran.c pngwutil.c
  cp "$png/png.h" "$png/pngconf.h" "$png/pnglibconf.h" "$prefix/include/"

  gif=$(fetch giflib)
  library "$cc" "$ar" gif "$gif" dgif_lib.c egif_lib.c gifalloc.c gif_err.c gif_font.c gif_hash.c \
    openbsd-reallocarray.c quantize.c
  cp "$gif/gif_lib.h" "$prefix/include/"
}
