# Debian's other processors (sourced, not run): their names for the cross
# compilers and qemu, and the packages a cross build of demo3d needs. The
# caller runs from the source root.
#   cross_setup ARCH     installs them for ARCH (root), or says why it cannot
declare -A cross_triple=([arm64]=aarch64-linux-gnu [armhf]=arm-linux-gnueabihf [i386]=i686-linux-gnu
    [s390x]=s390x-linux-gnu)
declare -A cross_qemu=([arm64]=aarch64 [armhf]=arm [i386]=i386 [s390x]=s390x)
# The target's own libraries: what the program links, GoogleTest for its tests.
cross_libraries=(zlib1g-dev libpng-dev libgif-dev libncurses-dev libgtest-dev)
# The window's SDL2, where it co-installs through multiarch.
cross_window_libraries=(libsdl2-dev)
# What a sysroot needs to link and run the program when multiarch refuses the
# target's packages: the -dev packages above and the libraries they name, and
# libc-bin for its C.UTF-8 locale, whose files are in the target's byte order.
cross_sysroot_packages=(libc6 libc-bin libgcc-s1 libstdc++6 zlib1g libpng16-16 libgif7 libtinfo6 libncurses6 libncursesw6
    "${cross_libraries[@]}")

# Set by cross_setup: the sysroot ARCH's libraries are in ("" for multiarch),
# and whether its window backend can be built.
cross_sysroot=
cross_window=OFF

installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"; }

cross_setup() {
    local arch=$1 tools=() libraries=() p
    local wanted=("${cross_libraries[@]/%/:$arch}" "${cross_window_libraries[@]/%/:$arch}")
    cross_sysroot=
    cross_window=OFF
    for p in "crossbuild-essential-$arch" qemu-user-static; do installed "$p" || tools+=("$p"); done
    for p in "${wanted[@]}"; do installed "$p" || libraries+=("$p"); done
    if [ ${#tools[@]} -eq 0 ] && [ ${#libraries[@]} -eq 0 ]; then
        cross_window=ON
        return 0
    fi
    if [ ${#tools[@]} -eq 0 ] && [ -f "build-cross/$arch/sysroot/.complete" ]; then
        cross_sysroot=$PWD/build-cross/$arch/sysroot
        return 0
    fi
    if [ "$(id -u)" -ne 0 ]; then
        echo "cross $arch: installing ${tools[*]} ${libraries[*]} needs root"
        return 1
    fi
    export DEBIAN_FRONTEND=noninteractive
    if ! dpkg --print-foreign-architectures | grep -qx "$arch"; then
        dpkg --add-architecture "$arch"
        apt-get update -qq || { echo "cross $arch: apt-get update failed"; return 1; }
    fi
    apt-get install -y -qq --no-install-recommends "crossbuild-essential-$arch" qemu-user-static >/dev/null ||
        { echo "cross $arch: its cross compiler does not install"; return 1; }
    # Through multiarch when the target's packages co-install with this
    # machine's; they do not when its libc lags this machine's (s390x's, when
    # the security archive has no newer one for it).
    if apt-get install -y -qq --no-install-recommends "${wanted[@]}" >/dev/null 2>&1; then
        cross_window=ON
        return 0
    fi
    if apt-get install -y -qq --no-install-recommends "${cross_libraries[@]/%/:$arch}" >/dev/null 2>&1; then
        return 0
    fi
    cross_sysroot=$PWD/build-cross/$arch/sysroot
    echo "cross $arch: multiarch refuses its packages; they are unpacked into $cross_sysroot instead"
    local debs=$PWD/build-cross/$arch/debs
    rm -rf "$cross_sysroot" "$debs"
    mkdir -p "$cross_sysroot" "$debs"
    (cd "$debs" && apt-get download -qq "${cross_sysroot_packages[@]/%/:$arch}" >/dev/null 2>"$debs/download.log") ||
        { echo "cross $arch: its packages cannot be downloaded"; return 1; }
    for p in "$debs"/*.deb; do dpkg-deb -x "$p" "$cross_sysroot"; done
    touch "$cross_sysroot/.complete"
}
