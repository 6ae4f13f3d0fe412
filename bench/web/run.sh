#!/usr/bin/env bash
# The web benchmark: bench/web/run.sh. Builds build-web/ and serves it first.
set -euo pipefail
cd "$(dirname "$0")/../.."
scripts/build-web.sh >/dev/null
(cd tests/web && npm ci --no-audit --no-fund --silent)
log=$(mktemp)
scripts/serve-web.sh 0 >"$log" 2>&1 &
server=$!
trap 'kill $server 2>/dev/null; rm -f "$log"' EXIT
for _ in $(seq 100); do grep -q '^demo3d: http' "$log" && break; sleep 0.1; done
node bench/web/web_bench.mjs build-web "$(sed -n 's/^demo3d: //p' "$log")"
