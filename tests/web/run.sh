#!/usr/bin/env bash
# The page in headless Chromium, compared with the native program:
# tests/web/run.sh [NATIVE_BUILD_DIR] (default build). Builds build-web/ first.
# Skips, saying so, where emscripten or chromium is not installed.
set -euo pipefail
cd "$(dirname "$0")/../.."
native=${1:-build}
for tool in emcc chromium node npm; do
  if ! command -v "$tool" >/dev/null; then
    echo "web tests: SKIPPED, $tool is not installed (scripts/setup.sh installs it)"
    exit 0
  fi
done
[ -x "$native/demo3d" ] || { echo "web tests: no $native/demo3d: build it first (scripts/build.sh $native)" >&2; exit 1; }

scripts/build-web.sh >/dev/null
(cd tests/web && npm ci --no-audit --no-fund --silent)

work=$(mktemp -d)
server=
cleanup() {
  if [ -n "$server" ]; then kill "$server" 2>/dev/null; wait "$server" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
scripts/serve-web.sh 0 >"$work/server" 2>&1 &
server=$!
for _ in $(seq 100); do
  grep -q '^demo3d: http' "$work/server" && break
  sleep 0.1
done
address=$(sed -n 's/^demo3d: //p' "$work/server")
[ -n "$address" ] || { echo "web tests: the server did not start: $(cat "$work/server")" >&2; exit 1; }

DEMO3D_NATIVE="$PWD/$native/demo3d" DEMO3D_PAGE="$address" node --test tests/web/page.test.mjs
