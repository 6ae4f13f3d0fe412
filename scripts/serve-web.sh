#!/usr/bin/env bash
# Serves the page that scripts/build-web.sh built, on 127.0.0.1, as a static
# host would: scripts/serve-web.sh [PORT] (default 8080; 0 picks a free one).
# scripts/serve-web.sh --policy prints the Content-Security-Policy it sends
# with the page, for a host to send the same.
# The folder is $DEMO3D_WEB_DIR, or build-web/site. Files go out precompressed
# (.br or .gz beside them) in the coding the browser prefers; those with their
# content's hash in the name may be kept for ever, the rest are checked again
# each time. Only the site's own files are served: no folder, nothing a link
# leads to outside it.
set -euo pipefail
cd "$(dirname "$0")/.."
port=${1:-8080}
dir=${DEMO3D_WEB_DIR:-build-web/site}
[[ $port =~ ^[0-9]+$ && $port -le 65535 ]] || [ "$port" = --policy ] ||
  { echo "serve-web: PORT must be a number from 0 to 65535, not '$port'" >&2; exit 2; }
[ -f "$dir/index.html" ] || { echo "serve-web: no $dir/index.html: run scripts/build-web.sh first" >&2; exit 1; }
exec python3 - "$dir" "$port" <<'PY'
import asyncio, base64, email.utils, hashlib, os, re, resource, stat, sys, urllib.parse

folder, port = os.path.realpath(sys.argv[1]), sys.argv[2]
types = {
    '.html': 'text/html; charset=utf-8', '.js': 'text/javascript; charset=utf-8', '.wasm': 'application/wasm',
    '.webmanifest': 'application/manifest+json', '.png': 'image/png', '.gif': 'image/gif', '.css': 'text/css',
    '.json': 'application/json', '.txt': 'text/plain; charset=utf-8',
}
encodings = {'br': '.br', 'gzip': '.gz'}
preference = ['br', 'gzip', 'identity']  # the smaller first, where the browser likes them as much
hashed = re.compile(r'\.[0-9a-f]{12}\.[a-z]+$')

# A client gets this long for each request's head (a slow one is cut off, an
# idle one let go), and for taking an answer.
head_time, send_time = 10, 30
head_limit = 8192
# Beyond this many connections the one that has waited longest for a request
# is dropped; a real backlog holds those not yet taken.
most_connections, backlog = 256, 1024

token = re.compile(rb"[!#$%&'*+\-.^_`|~0-9A-Za-z]+")
request_line = re.compile(rb'([!#$%&\'*+\-.^_`|~0-9A-Za-z]+) (/[!-~]*) HTTP/(1\.[01])')
field = re.compile(rb"([!#$%&'*+\-.^_`|~0-9A-Za-z]+):[ \t]*((?:[!-~\x80-\xff](?:[ \t]*[!-~\x80-\xff])*)?)[ \t]*")
coding = re.compile(r"([!#$%&'*+\-.^_`|~0-9A-Za-z]+)[ \t]*(?:;[ \t]*[qQ]=(0(?:\.[0-9]{0,3})?|1(?:\.0{0,3})?))?")


def policy_of(html):
    """The page's Content-Security-Policy: its own inline script and style by
    their hashes, everything else from the site, and WebAssembly."""
    def hashes(tag):
        found = re.finditer(rf'<{tag}(\s[^>]*)?>(.*?)</{tag}>', html, re.S | re.I)
        return ' '.join("'sha256-%s'" % base64.b64encode(hashlib.sha256(m[2].encode()).digest()).decode()
                        for m in found if not re.search(r'\ssrc\s*=', m[1] or ''))
    return ("default-src 'none'; script-src 'self' %s 'wasm-unsafe-eval'; style-src %s; img-src 'self'; "
            "connect-src 'self'; manifest-src 'self'; worker-src 'self'; base-uri 'none'; form-action 'none'"
            % (hashes('script'), hashes('style')))


policies = {}


def policy(file):
    info = os.stat(file)
    key = (file, info.st_mtime_ns, info.st_size)
    if key not in policies:
        with open(file, encoding='utf-8') as f:
            policies[key] = policy_of(f.read())
    return policies[key]


def weights(header):
    """The codings the request takes, each with its weight; an element that
    does not parse takes nothing."""
    taken = {}
    for element in header.split(','):
        element = element.strip(' \t')
        found = coding.fullmatch(element)
        if found:
            taken[found[1].lower()] = float(found[2]) if found[2] is not None else 1.0
    return taken


def choose(header, present):
    """The coding to send: the one the browser weighs highest among those on
    disk, identity unless the browser has none of them."""
    if header is None:
        return 'identity'
    taken = weights(header)
    def weight(c):
        if c in taken:
            return taken[c]
        # Unnamed, identity is still taken, after anything the browser named.
        return taken.get('*', 0.0 if c != 'identity' else 1e-9)
    offered = [c for c in preference if c == 'identity' or c in present]
    best = max(offered, key=lambda c: (weight(c), -offered.index(c)))
    return best if weight(best) > 0 else 'identity'


def inside(path):
    """The file itself where it is a regular file of the site, else None."""
    real = os.path.realpath(path)
    if not real.startswith(folder + os.sep):
        return None
    try:
        return real if stat.S_ISREG(os.stat(real).st_mode) else None
    except OSError:
        return None


def matches(header, tag):
    """If-None-Match against our tag, compared weakly as the field wants."""
    if header.strip() == '*':
        return True
    return any(t.strip().removeprefix('W/') == tag for t in header.split(','))


def unmodified(header, mtime):
    try:
        since = email.utils.parsedate_to_datetime(header)
    except (TypeError, ValueError):
        return False
    return since.tzinfo is not None and int(mtime) <= since.timestamp()


class Refusal(Exception):
    def __init__(self, status, text, close=False):
        self.status, self.text, self.close = status, text, close


reasons = {200: 'OK', 304: 'Not Modified', 400: 'Bad Request', 404: 'Not Found', 405: 'Method Not Allowed',
           408: 'Request Timeout', 431: 'Request Header Fields Too Large', 500: 'Internal Server Error',
           503: 'Service Unavailable', 505: 'HTTP Version Not Supported'}


def answer(status, headers, body=b''):
    lines = [f'HTTP/1.1 {status} {reasons[status]}', f'Date: {email.utils.formatdate(usegmt=True)}',
             'X-Content-Type-Options: nosniff'] + [f'{k}: {v}' for k, v in headers]
    return ('\r\n'.join(lines) + '\r\n\r\n').encode('latin-1') + body


def refusal(status, text, close):
    data = (text + '\n').encode()
    headers = [('Content-Type', 'text/plain; charset=utf-8'), ('Content-Length', len(data)),
               ('Cache-Control', 'no-store')]
    if status == 405:
        headers.append(('Allow', 'GET, HEAD'))
    if close:
        headers.append(('Connection', 'close'))
    return headers, data


def parse(head):
    """The request's method, path and fields, or a Refusal."""
    lines = head.split(b'\r\n')
    start = request_line.fullmatch(lines[0])
    if not start:
        if re.fullmatch(rb'\S+ /\S* HTTP/[0-9.]+', lines[0]):
            raise Refusal(505, 'only HTTP/1.0 and 1.1', close=True)
        raise Refusal(400, 'bad request line', close=True)
    fields = {}
    for line in lines[1:]:
        found = field.fullmatch(line)
        if not found:
            raise Refusal(400, 'bad header field', close=True)
        name, value = found[1].decode().lower(), found[2].decode('latin-1')
        if name in fields:
            if name in ('host', 'content-length', 'if-modified-since'):
                raise Refusal(400, f'{name} given twice', close=True)
            value = fields[name] + ', ' + value
        fields[name] = value
    version = start[3].decode()
    if version == '1.1' and 'host' not in fields:
        raise Refusal(400, 'no Host', close=True)
    # No request here has a body: one that says it has is not read, so refused.
    if 'transfer-encoding' in fields or fields.get('content-length', '0') != '0':
        raise Refusal(400, 'a request body is not taken', close=True)
    keep = version == '1.1' and 'close' not in fields.get('connection', '').lower()
    return start[1].decode(), start[2], fields, keep


def respond(method, target, fields):
    """The answer's status, headers and body for a well-formed request."""
    if method not in ('GET', 'HEAD'):
        raise Refusal(405, 'only GET and HEAD')
    try:
        path = urllib.parse.unquote_to_bytes(target.partition(b'?')[0]).decode('utf-8')
    except UnicodeDecodeError:
        raise Refusal(404, 'not found')
    parts = [p for p in path.split('/') if p]
    if any(p.startswith('.') or '\\' in p or '\0' in p for p in parts):
        raise Refusal(404, 'not found')
    # The site's only folder is itself: its address is its index.html.
    name = os.path.join(folder, *parts) if parts else os.path.join(folder, 'index.html')
    if parts and path.endswith('/'):
        raise Refusal(404, 'not found')
    real = inside(name)
    if not real:
        raise Refusal(404, 'not found')

    present = {c: f for c, ext in encodings.items() if (f := inside(name + ext))}
    chosen = choose(fields.get('accept-encoding'), present)
    file = present.get(chosen, real)
    with open(file, 'rb') as f:
        info = os.fstat(f.fileno())
        data = f.read() if method == 'GET' else b''
    tag = f'"{info.st_mtime_ns:x}-{info.st_size:x}{"-" + chosen if chosen != "identity" else ""}"'
    headers = [('ETag', tag), ('Last-Modified', email.utils.formatdate(info.st_mtime, usegmt=True)),
               ('Cache-Control', 'public, max-age=31536000, immutable' if hashed.search(real) else 'no-cache')]
    if present:
        headers.append(('Vary', 'Accept-Encoding'))
    if real.endswith('.html'):
        headers.append(('Content-Security-Policy', policy(real)))
    if 'if-none-match' in fields:
        fresh = matches(fields['if-none-match'], tag)
    else:
        fresh = 'if-modified-since' in fields and unmodified(fields['if-modified-since'], info.st_mtime)
    if fresh:
        return 304, headers, b''
    headers += [('Content-Type', types.get(os.path.splitext(real)[1], 'application/octet-stream')),
                ('Content-Length', info.st_size)]
    if chosen != 'identity':
        headers.append(('Content-Encoding', chosen))
    return 200, headers, data


waiting = {}  # connections waiting for a request, oldest first


async def client(reader, writer):
    if len(waiting) >= most_connections:
        oldest = next(iter(waiting))
        waiting.pop(oldest).transport.abort()
    me = object()
    try:
        while True:
            waiting[me] = writer
            try:
                head = await asyncio.wait_for(reader.readuntil(b'\r\n\r\n'), head_time)
            except asyncio.TimeoutError:
                return
            except asyncio.LimitOverrunError:
                raise Refusal(431, 'request head too large', close=True)
            finally:
                waiting.pop(me, None)
            method, keep = 'GET', False
            try:
                method, target, fields, keep = parse(head[:-4])
                status, headers, body = respond(method, target, fields)
            except Refusal as r:
                keep = not r.close and keep
                status = r.status
                headers, body = refusal(r.status, r.text, not keep)
                if method == 'HEAD':
                    body = b''
            writer.write(answer(status, headers, body))
            await asyncio.wait_for(writer.drain(), send_time)
            if not keep:
                return
    except Refusal as r:
        headers, body = refusal(r.status, r.text, True)
        writer.write(answer(r.status, headers, body))
        await asyncio.wait_for(writer.drain(), send_time)
    except (ConnectionError, asyncio.IncompleteReadError, asyncio.TimeoutError):
        pass
    except Exception as e:  # one request's fault ends its connection, not the server
        print(f'serve-web: {type(e).__name__}: {e}', file=sys.stderr)
        writer.write(answer(500, *refusal(500, 'internal error', True)))
    finally:
        waiting.pop(me, None)
        writer.close()


async def main():
    server = await asyncio.start_server(client, '127.0.0.1', int(port), backlog=backlog, limit=head_limit,
                                        reuse_address=True)
    print(f'demo3d: http://127.0.0.1:{server.sockets[0].getsockname()[1]}/', flush=True)
    async with server:
        await server.serve_forever()


if port == '--policy':
    print(policy(os.path.join(folder, 'index.html')))
    sys.exit(0)
# Each connection is a descriptor: as many as the system lets us have.
soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
resource.setrlimit(resource.RLIMIT_NOFILE, (hard if hard != resource.RLIM_INFINITY else 65536, hard))
try:
    asyncio.run(main())
except KeyboardInterrupt:
    pass
PY
