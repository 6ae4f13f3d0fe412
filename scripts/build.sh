#!/usr/bin/env bash
# Configures and builds demo3d: scripts/build.sh [DIR] [extra cmake arguments]
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build}
shift || true
# Warnings are errors here and in CI, not in a user's own build.
cmake -S . -B "$dir" -G Ninja -DDEMO3D_WERROR=ON "$@" >/dev/null
cmake --build "$dir" -j "$(nproc)"
