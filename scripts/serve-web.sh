#!/usr/bin/env bash
# Serves the page that scripts/build-web.sh built, on 127.0.0.1, as a static
# host would: scripts/serve-web.sh [PORT] (default 8080; 0 picks a free one).
# The folder is $DEMO3D_WEB_DIR, or build-web/site. Files go out precompressed
# (.br or .gz beside them) where the browser takes that; those with their
# content's hash in the name may be kept for ever, the rest are checked again
# each time. Only files are served: no folder is listed.
set -euo pipefail
cd "$(dirname "$0")/.."
port=${1:-8080}
dir=${DEMO3D_WEB_DIR:-build-web/site}
[[ $port =~ ^[0-9]+$ ]] && [ "$port" -le 65535 ] || { echo "serve-web: PORT must be a number from 0 to 65535, not '$port'" >&2; exit 2; }
[ -f "$dir/index.html" ] || { echo "serve-web: no $dir/index.html: run scripts/build-web.sh first" >&2; exit 1; }
exec python3 - "$dir" "$port" <<'PY'
import email.utils, http.server, os, re, sys, urllib.parse

folder, port = os.path.realpath(sys.argv[1]), int(sys.argv[2])
types = {
    '.html': 'text/html; charset=utf-8', '.js': 'text/javascript; charset=utf-8', '.wasm': 'application/wasm',
    '.webmanifest': 'application/manifest+json', '.png': 'image/png', '.gif': 'image/gif', '.css': 'text/css',
    '.json': 'application/json', '.txt': 'text/plain; charset=utf-8',
}
encodings = (('br', '.br'), ('gzip', '.gz'))
hashed = re.compile(r'\.[0-9a-f]{12}\.[a-z]+$')


def accepted(header):
    """The content codings the request takes (a q of 0 refuses one)."""
    taken = set()
    for part in header.split(','):
        name, _, params = part.strip().partition(';')
        q = re.search(r'q\s*=\s*([0-9.]+)', params)
        if name and (not q or float(q.group(1)) > 0):
            taken.add(name.strip().lower())
    return taken


class Site(http.server.BaseHTTPRequestHandler):
    protocol_version = 'HTTP/1.1'

    def version_string(self):
        return 'demo3d'

    def log_message(self, *args):
        pass

    def do_HEAD(self):
        self.serve(body=False)

    def do_GET(self):
        self.serve(body=True)

    def refuse(self, status, text):
        data = (text + '\n').encode()
        self.send_response(status)
        self.send_header('Content-Type', 'text/plain; charset=utf-8')
        self.send_header('Content-Length', str(len(data)))
        self.send_header('Cache-Control', 'no-store')
        self.end_headers()
        if self.command != 'HEAD':
            self.wfile.write(data)

    def serve(self, body):
        path = urllib.parse.unquote(urllib.parse.urlsplit(self.path).path)
        parts = [p for p in path.split('/') if p]
        if any(p.startswith('.') or '\\' in p or '\0' in p for p in parts):
            return self.refuse(404, 'not found')
        name = os.path.join(folder, *parts)
        if os.path.isdir(name):
            if not path.endswith('/'):
                self.send_response(301)
                self.send_header('Location', path + '/')
                self.send_header('Content-Length', '0')
                self.end_headers()
                return
            name = os.path.join(name, 'index.html')
        real = os.path.realpath(name)
        if not real.startswith(folder + os.sep) or not os.path.isfile(real):
            return self.refuse(404, 'not found')

        taken = accepted(self.headers.get('Accept-Encoding', ''))
        variants = [(coding, real + ext) for coding, ext in encodings if os.path.isfile(real + ext)]
        coding, file = next(((c, f) for c, f in variants if c in taken), (None, real))
        info = os.stat(file)
        tag = f'"{info.st_mtime_ns:x}-{info.st_size:x}{"-" + coding if coding else ""}"'

        def headers():
            self.send_header('ETag', tag)
            self.send_header('Last-Modified', email.utils.formatdate(info.st_mtime, usegmt=True))
            self.send_header('Cache-Control', 'public, max-age=31536000, immutable' if hashed.search(real) else 'no-cache')
            if variants:
                self.send_header('Vary', 'Accept-Encoding')

        if tag in [t.strip() for t in self.headers.get('If-None-Match', '').split(',')]:
            self.send_response(304)
            headers()
            self.end_headers()
            return
        self.send_response(200)
        self.send_header('Content-Type', types.get(os.path.splitext(real)[1], 'application/octet-stream'))
        self.send_header('Content-Length', str(info.st_size))
        self.send_header('X-Content-Type-Options', 'nosniff')
        if coding:
            self.send_header('Content-Encoding', coding)
        headers()
        self.end_headers()
        if body:
            with open(file, 'rb') as f:
                self.wfile.write(f.read())


server = http.server.ThreadingHTTPServer(('127.0.0.1', port), Site)
server.daemon_threads = True
print(f'demo3d: http://127.0.0.1:{server.server_address[1]}/', flush=True)
try:
    server.serve_forever()
except KeyboardInterrupt:
    pass
PY
