# shellcheck shell=bash
# The native program for the cross builds' icons, which are cut from one of
# its frames (desktop/make-icons.sh). Sourced; the caller defines `die`.
#   native_program DIR    prints $DEMO3D_NATIVE, or builds one in DIR without
#                         its optional parts and prints its path

native_program() {
  local dir=$1 native=${DEMO3D_NATIVE:-}
  if [ -z "$native" ]; then
    cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DDEMO3D_WINDOW=OFF \
      -DDEMO3D_TESTS=OFF -DDEMO3D_BENCH=OFF >/dev/null
    cmake --build "$dir" -j "$(nproc)" --target demo3d >/dev/null
    native=$dir/demo3d
  fi
  [ -x "$native" ] || die "no native program at $native"
  echo "$native"
}
