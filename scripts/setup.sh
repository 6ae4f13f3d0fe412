#!/usr/bin/env bash
# Installs the Debian 12 packages that demo3d needs to build, run and test.
# Run as root; does nothing when everything is already there.
set -euo pipefail

packages=(
  # build
  build-essential cmake ninja-build pkg-config
  zlib1g-dev libpng-dev libcli11-dev console-setup-linux
  libsdl2-dev libgif-dev libchafa-dev
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev
  tmux xvfb xdotool openbox imagemagick gifsicle cmatrix
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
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
