# The font compiler for a cross build (sourced, not run): tools/psf2cpp runs
# on this machine while the program is built for another, so it is built for
# this one. Run from the source root.
#   host_psf2cpp DIR    builds DIR/psf2cpp unless it is newer than its source,
#                       and prints its path, for -DDEMO3D_PSF2CPP=
host_psf2cpp() {
  local dir=$1
  mkdir -p "$dir"
  if [ ! -x "$dir/psf2cpp" ] || [ tools/psf2cpp.cpp -nt "$dir/psf2cpp" ]; then
    c++ -std=c++20 -O2 tools/psf2cpp.cpp -lz -o "$dir/psf2cpp"
  fi
  echo "$dir/psf2cpp"
}
