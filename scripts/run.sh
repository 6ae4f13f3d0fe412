#!/usr/bin/env bash
# Sets up, builds and runs the demo; arguments go to demo3d.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh build
exec build/demo3d "$@"
