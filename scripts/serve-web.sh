#!/usr/bin/env bash
# Serves the page that scripts/build-web.sh built, on 127.0.0.1:
# scripts/serve-web.sh [PORT] (default 8080; 0 picks a free one).
set -euo pipefail
cd "$(dirname "$0")/.."
port=${1:-8080}
dir=${DEMO3D_WEB_DIR:-build-web}
[[ $port =~ ^[0-9]+$ ]] && [ "$port" -le 65535 ] || { echo "serve-web: PORT must be a number from 0 to 65535, not '$port'" >&2; exit 2; }
[ -f "$dir/index.html" ] || { echo "serve-web: no $dir/index.html: run scripts/build-web.sh first" >&2; exit 1; }
exec python3 - "$dir" "$port" <<'PY'
import functools, http.server, sys
folder, port = sys.argv[1], int(sys.argv[2])
class Page(http.server.SimpleHTTPRequestHandler):
    extensions_map = {'.wasm': 'application/wasm', '.js': 'text/javascript', '.html': 'text/html'}
    def log_message(self, *args):
        pass
server = http.server.ThreadingHTTPServer(('127.0.0.1', port), functools.partial(Page, directory=folder))
print(f'demo3d: http://127.0.0.1:{server.server_address[1]}/', flush=True)
try:
    server.serve_forever()
except KeyboardInterrupt:
    pass
PY
