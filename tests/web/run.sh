#!/usr/bin/env bash
# The page in headless Chromium and Firefox and in WebKit's MiniBrowser (on an
# Xvfb of its own), compared with the native program,
# and the site as scripts/serve-web.sh serves it:
# tests/web/run.sh [NATIVE_BUILD_DIR] (default build). Builds build-web/ first.
# Skips, saying so, where emscripten or node is not installed; a browser that
# is not installed skips its own tests.
set -euo pipefail
cd "$(dirname "$0")/../.."
native=${1:-build}
for tool in emcc node npm; do
  if ! command -v "$tool" >/dev/null; then
    echo "web tests: SKIPPED, $tool is not installed (scripts/setup.sh installs it)"
    exit 0
  fi
done
[ -x "$native/demo3d" ] || { echo "web tests: no $native/demo3d: build it first (scripts/build.sh $native)" >&2; exit 1; }

DEMO3D_NATIVE="$PWD/$native/demo3d" scripts/build-web.sh >/dev/null
(cd tests/web && npm ci --no-audit --no-fund --silent)

# The browsers' tests run side by side, each in its own process.
DEMO3D_NATIVE="$PWD/$native/demo3d" DEMO3D_SITE="$PWD/build-web/site" \
  node --test tests/web/site.test.mjs tests/web/chromium.test.mjs tests/web/firefox.test.mjs tests/web/webkit.test.mjs
