#!/usr/bin/env bash
# Sets up, builds and runs the demo; arguments go to demo3d, which runs in the
# caller's folder, so that the names given to it are the caller's. The build
# (build-run/: all that `cmake --install build-run` puts in place, no tests)
# tells of itself on standard error only: standard output is the program's.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
(cd "$repo" && scripts/setup.sh run) >&2
cmake -S "$repo" -B "$repo/build-run" -G Ninja -DDEMO3D_TESTS=OFF -DDEMO3D_BENCH=OFF >/dev/null
cmake --build "$repo/build-run" >&2
exec "$repo/build-run/demo3d" "$@"
