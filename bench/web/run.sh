#!/usr/bin/env bash
# The web benchmark: bench/web/run.sh [SITE_DIR] (RECORD_MINUTES=N adds the
# program's memory through an N-minute recording). Builds build-web/ first unless
# given a site; serves it and the minimal page it is measured against.
set -euo pipefail
cd "$(dirname "$0")/../.."
site=${1:-}
if [ -z "$site" ]; then
  scripts/build-web.sh >/dev/null
  site=build-web/site
fi
(cd tests/web && npm ci --no-audit --no-fund --silent)
work=$(mktemp -d)
servers=()
cleanup() {
  for pid in "${servers[@]}"; do kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
address() {
  for _ in $(seq 100); do grep -q '^demo3d: http' "$1" && break; sleep 0.1; done
  sed -n 's/^demo3d: //p' "$1"
}
DEMO3D_WEB_DIR=$site scripts/serve-web.sh 0 >"$work/page" 2>&1 &
servers+=($!)
DEMO3D_WEB_DIR=bench/web/minimal scripts/serve-web.sh 0 >"$work/minimal" 2>&1 &
servers+=($!)
node bench/web/web_bench.mjs "$site" "$(address "$work/page")" "$(address "$work/minimal")"
# The program's memory over a long recording: RECORD_MINUTES=10 bench/web/run.sh.
if [ "${RECORD_MINUTES:-0}" -gt 0 ]; then
  node bench/web/record_memory.mjs "$(address "$work/page")" "$RECORD_MINUTES"
fi
