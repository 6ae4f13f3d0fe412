#!/usr/bin/env bash
# Sets up, builds and runs the demo; arguments go to demo3d. Builds only the
# program, in a folder of its own, with only the packages a run needs.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh run
cmake -S . -B build-run -G Ninja -DDEMO3D_TESTS=OFF -DDEMO3D_BENCH=OFF >/dev/null
cmake --build build-run --target demo3d
exec build-run/demo3d "$@"
