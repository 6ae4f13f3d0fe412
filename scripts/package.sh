#!/usr/bin/env bash
# Builds the Debian package, checks it (lintian, the desktop file), installs
# it, runs the installed program once headless, and removes it again.
#   scripts/package.sh [BUILD_DIR] [ARCH]     the .deb is left in BUILD_DIR
# With ARCH (arm64 or armhf) the package is for that processor, built with
# Debian's cross compiler, its icons drawn under qemu; it is unpacked and run
# once under qemu rather than installed.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build-package}
arch=${2:-}
scripts/setup.sh
# A package is built as a packager would: optimised, warnings not fatal (another
# compiler may warn where this one does not).
options=(-DDEMO3D_TESTS=OFF -DDEMO3D_BENCH=OFF -DCMAKE_BUILD_TYPE=Release -DDEMO3D_WERROR=OFF -DCMAKE_INSTALL_PREFIX=/usr)
if [ -n "$arch" ]; then
    . scripts/lib/cross.sh
    . scripts/lib/hostfont.sh
    [ -n "${cross_triple[$arch]:-}" ] || { echo "package: no such processor $arch" >&2; exit 2; }
    cross_setup "$arch" || { echo "package: SKIPPED, no cross build for $arch here"; exit 77; }
    [ "$cross_window" = ON ] || { echo "package: SDL2 does not co-install for $arch here: no window" >&2; exit 1; }
    options+=(-DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/cross/$arch.cmake"
        -DDEMO3D_PSF2CPP="$(host_psf2cpp "$PWD/build-cross/host")")
fi
scripts/build.sh "$dir" "${options[@]}"
rm -f "$dir"/demo3d*.deb
(cd "$dir" && cpack -G DEB >/dev/null)
debs=("$dir"/demo3d_*.deb "$dir"/demo3d-dev_*.deb)
echo "packages: ${debs[*]}"

desktop-file-validate desktop/demo3d.desktop
# lintian's errors fail the check; its warnings are shown.
report=$(lintian --tag-display-limit 0 "${debs[@]}" 2>&1 | grep -v 'running with root privileges' || true)
[ -n "$report" ] && echo "$report"
if echo "$report" | grep -q '^E:'; then
    echo "lintian found errors" >&2
    exit 1
fi

if [ -n "$arch" ]; then
    triple=${cross_triple[$arch]}
    root=$(mktemp -d)
    trap 'rm -rf "$root"' EXIT
    for deb in "${debs[@]}"; do dpkg -x "$deb" "$root"; done
    for deb in "${debs[@]}"; do
        [ "$(dpkg-deb -f "$deb" Architecture)" = "$arch" ] || { echo "$deb is not for $arch" >&2; exit 1; }
    done
    [ -f "$root/usr/lib/$triple/libdemo3d_routines.a" ] && [ -f "$root/usr/lib/$triple/pkgconfig/demo3d.pc" ] ||
        { echo "the library is not in the multiarch folder usr/lib/$triple" >&2; exit 1; }
    "qemu-${cross_qemu[$arch]}-static" -L / "$root/usr/bin/demo3d" --version
    out=$(mktemp -d)
    "qemu-${cross_qemu[$arch]}-static" -L / "$root/usr/bin/demo3d" --backend headless --seed 4660 --frames 10 \
        --capture "final=$out/final.png"
    test -s "$out/final.png"
    rm -rf "$out"
    echo "the $arch package: runs under qemu, its library in usr/lib/$triple"
    exit 0
fi

if [ "$(id -u)" -eq 0 ]; then
    trap 'dpkg -r demo3d demo3d-dev >/dev/null' EXIT
    dpkg -i "${debs[@]}" >/dev/null
    installed=/usr/bin/demo3d
    prefix=/usr
else
    # Without root, into a root of its own.
    root=$(mktemp -d)
    trap 'rm -rf "$root"' EXIT
    for deb in "${debs[@]}"; do dpkg -x "$deb" "$root"; done
    installed=$root/usr/bin/demo3d
    prefix=$root/usr
fi
"$installed" --version
out=$(mktemp -d)
"$installed" --backend headless --seed 4660 --frames 10 --capture "final=$out/final.png"
test -s "$out/final.png"
rm -rf "$out"
man -l "$prefix/share/man/man1/demo3d.1.gz" >/dev/null
echo "installed package: runs"

# The screen-saver daemon's settings file: well formed, and every value its
# knobs can give (each end of a range, the default, a box ticked) is one the
# installed program takes.
config=$prefix/share/xscreensaver/config/demo3d.xml
xmllint --noout "$config"
knob() { xmllint --xpath "string(($1)/@$2)" "$config"; }
numbers=$(xmllint --xpath 'count(//number)' "$config")
for ((i = 1; i <= numbers; ++i)); do
    arg=$(knob "//number[$i]" arg)
    for end in low high default; do
        value=$(knob "//number[$i]" "$end")
        # shellcheck disable=SC2086 # the knob's argument is words
        "$installed" --backend headless --frames 1 ${arg//%/$value} >/dev/null
    done
done
booleans=$(xmllint --xpath 'count(//boolean)' "$config")
for ((i = 1; i <= booleans; ++i)); do
    # shellcheck disable=SC2046
    "$installed" --backend headless --frames 1 $(knob "//boolean[$i]" arg-set) $(knob "//boolean[$i]" arg-unset) >/dev/null
done
echo "installed package: the screen-saver daemon's settings file, $numbers numbers and $booleans boxes, all taken"

# An example built against the installed demo3d-dev.
examples=$(mktemp -d)
cmake -S examples -B "$examples" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
cmake --build "$examples" >/dev/null
"$examples/cube_corners" >/dev/null
rm -rf "$examples"
echo "installed package: the examples build against it"
