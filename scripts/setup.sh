#!/usr/bin/env bash
# Installs the Debian 12 packages demo3d needs: `scripts/setup.sh run` those to
# build and run it, `scripts/setup.sh` (or `all`) those to test, benchmark and
# package it too. Run as root; does nothing when everything is already there.
set -euo pipefail

run_packages=(
  build-essential cmake ninja-build pkg-config
  zlib1g-dev libpng-dev console-setup-linux
  libsdl2-dev libgif-dev libncurses-dev libdecor-0-plugin-1-cairo
  libwayland-dev libxkbcommon-dev libdecor-0-dev
)
test_packages=(
  libgtest-dev libgmock-dev libbenchmark-dev
  tmux xvfb xdotool openbox imagemagick gifsicle cmatrix
  xterm mlterm kitty konsole foot xfonts-base
  xscreensaver xscreensaver-data xscreensaver-data-extra weston libxml2-utils
  sway cage grim wtype xwayland mutter dbus-daemon kwin-wayland
  desktop-file-utils lintian man-db
  emscripten chromium firefox-esr webkit2gtk-driver brotli
  clang-14 libclang-rt-14-dev clang-format-14 time
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix wine64 wine zip
)

packages=("${run_packages[@]}")
case "${1:-all}" in
  run) ;;
  all) packages+=("${test_packages[@]}") ;;
  *) echo "usage: scripts/setup.sh [run|all]" >&2; exit 2 ;;
esac

# scripts/build-web.sh and scripts/build-windows.sh build their libraries from
# their Debian sources.
if [ "${1:-all}" = all ] && ! grep -rqsE '^(Types:.*deb-src|deb-src )' /etc/apt/sources.list /etc/apt/sources.list.d/; then
  if [ "$(id -u)" -ne 0 ]; then
    echo "setup: adding the Debian source lines (deb-src) needs root" >&2
    exit 1
  fi
  cat > /etc/apt/sources.list.d/demo3d-src.sources <<'SOURCES'
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SOURCES
  apt-get update -qq
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
# The browser tests' npm: the machine's own where it has one (a nodejs that
# bundles it conflicts with Debian's npm), else Debian's.
if [ "${1:-all}" = all ] && ! command -v npm >/dev/null; then
  missing+=(npm)
fi
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi
if [ "$(id -u)" -ne 0 ]; then
  echo "setup: these packages are missing and installing them needs root: ${missing[*]}" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}"
