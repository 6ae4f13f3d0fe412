// The built site and scripts/serve-web.sh as a static host: only the page's
// files, each text file precompressed beside it, sent with the coding the
// browser takes and headers that let it keep what never changes.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { request } from 'node:http';
import { connect } from 'node:net';
import { execFileSync } from 'node:child_process';
import {
  cpSync, existsSync, mkdtempSync, readdirSync, readFileSync, rmSync, statSync, symlinkSync, writeFileSync,
} from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { brotliDecompressSync, gunzipSync, gzipSync } from 'node:zlib';
import { pause, serve, site } from './support.mjs';

// One request as it goes on the wire: the raw path, no decoding.
function get(address, path, headers = {}, method = 'GET') {
  const url = new URL(address);
  return new Promise((resolve, reject) => {
    const req = request({ host: url.hostname, port: url.port, path, method, headers }, (res) => {
      const chunks = [];
      res.on('data', (c) => chunks.push(c));
      res.on('end', () => resolve({ status: res.statusCode, headers: res.headers, body: Buffer.concat(chunks) }));
    });
    req.on('error', reject);
    req.end();
  });
}

const files = readdirSync(site);
const named = (pattern) => files.find((f) => pattern.test(f));
const wasm = named(/^demo3d\.[0-9a-f]{12}\.wasm$/);
const js = named(/^demo3d\.[0-9a-f]{12}\.js$/);

describe('the site', () => {
  test('holds the page\'s files and nothing else', () => {
    const page = files.filter((f) => !/\.(gz|br)$/.test(f)).sort();
    assert.deepEqual(page, [js, wasm, 'icon-180.png', 'icon-192.png', 'icon-48.png', 'icon-512.png',
      'icon-maskable-512.png', 'index.html', 'manifest.webmanifest', 'sw.js'].sort());
    for (const f of files) assert.ok(statSync(join(site, f)).isFile(), `${f} is not a file`);
  });

  test('each text file has gzip and brotli copies of the same bytes beside it', () => {
    for (const f of files.filter((f) => !/\.(gz|br|png)$/.test(f))) {
      const original = readFileSync(join(site, f));
      assert.ok(gunzipSync(readFileSync(join(site, `${f}.gz`))).equals(original), `${f}.gz`);
      assert.ok(brotliDecompressSync(readFileSync(join(site, `${f}.br`))).equals(original), `${f}.br`);
    }
  });

  test('the page names this build\'s program files', () => {
    const html = readFileSync(join(site, 'index.html'), 'utf8');
    assert.ok(html.includes(`src="${js}"`) && html.includes(`data-wasm="${wasm}"`));
    const worker = readFileSync(join(site, 'sw.js'), 'utf8');
    for (const f of [js, wasm, 'manifest.webmanifest', 'icon-192.png']) assert.ok(worker.includes(`"${f}"`), f);
  });
});

// Bytes written on a connection of their own, and the answer's status line and
// fields, read until the server closes or has answered once.
function raw(address, text) {
  const url = new URL(address);
  return new Promise((resolve, reject) => {
    const socket = connect(Number(url.port), url.hostname);
    let got = '';
    const done = () => {
      const [head] = got.split('\r\n\r\n');
      const [line, ...fields] = head.split('\r\n');
      socket.destroy();
      resolve({ status: Number(line.split(' ')[1]), headers: Object.fromEntries(fields.map((f) => {
        const at = f.indexOf(':');
        return [f.slice(0, at).toLowerCase(), f.slice(at + 1).trim()];
      })) });
    };
    socket.on('data', (chunk) => {
      got += chunk.toString('latin1');
      if (got.includes('\r\n\r\n')) done();
    });
    socket.on('end', done);
    socket.on('error', reject);
    socket.write(text, 'latin1');
  });
}

describe('scripts/serve-web.sh', () => {
  let server;
  before(async () => {
    server = await serve();
  });
  after(() => server?.stop());

  const cases = [
    { path: '/', accept: 'gzip, deflate, br', coding: 'br', file: 'index.html', type: 'text/html; charset=utf-8', cache: 'no-cache' },
    { path: '/index.html', accept: 'gzip', coding: 'gzip', file: 'index.html', cache: 'no-cache' },
    { path: '/index.html', accept: 'br;q=0, gzip', coding: 'gzip', file: 'index.html' },
    { path: '/index.html', accept: '', coding: undefined, file: 'index.html' },
    { path: `/${wasm}`, accept: 'br', coding: 'br', file: wasm, type: 'application/wasm',
      cache: 'public, max-age=31536000, immutable' },
    { path: `/${js}`, accept: 'identity', coding: undefined, file: js, type: 'text/javascript; charset=utf-8',
      cache: 'public, max-age=31536000, immutable' },
    { path: '/sw.js', accept: 'gzip', coding: 'gzip', file: 'sw.js', cache: 'no-cache' },
    { path: '/manifest.webmanifest', accept: 'br', coding: 'br', file: 'manifest.webmanifest',
      type: 'application/manifest+json' },
    { path: '/icon-192.png', accept: 'gzip, br', coding: undefined, file: 'icon-192.png', type: 'image/png' },
    { path: '/index.html?seed=5', accept: 'br', coding: 'br', file: 'index.html' },
    // The browser's weights, in its order; one that does not parse takes nothing.
    { path: '/index.html', accept: 'gzip;q=1, br;q=0.5', coding: 'gzip', file: 'index.html' },
    { path: '/index.html', accept: 'br;q=0.2, gzip;q=0.1', coding: 'br', file: 'index.html' },
    { path: '/index.html', accept: '*;q=0.5, br;q=0', coding: 'gzip', file: 'index.html' },
    { path: '/index.html', accept: 'gzip;q=.', coding: undefined, file: 'index.html' },
    { path: '/index.html', accept: 'gzip;q=2, br;q=0.x', coding: undefined, file: 'index.html' },
    { path: '/index.html', accept: 'gzip;q=.5, br;foo=1', coding: undefined, file: 'index.html' },
  ];
  for (const { path, accept, coding, file, type, cache } of cases) {
    test(`${path} for "${accept}" is sent ${coding ?? 'as it is'}`, async () => {
      const res = await get(server.address, path, { 'Accept-Encoding': accept });
      assert.equal(res.status, 200);
      assert.equal(res.headers['content-encoding'], coding);
      if (type) assert.equal(res.headers['content-type'], type);
      if (cache) assert.equal(res.headers['cache-control'], cache);
      const body = coding === 'br' ? brotliDecompressSync(res.body) : coding === 'gzip' ? gunzipSync(res.body) : res.body;
      assert.ok(body.equals(readFileSync(join(site, file))), 'not the file\'s bytes');
      assert.equal(Number(res.headers['content-length']), res.body.length);
      if (!file.endsWith('.png')) assert.equal(res.headers.vary, 'Accept-Encoding');
    });
  }

  test('a file the browser has is not sent again', async () => {
    const first = await get(server.address, '/index.html', { 'Accept-Encoding': 'br' });
    const again = await get(server.address, '/index.html', { 'Accept-Encoding': 'br', 'If-None-Match': first.headers.etag });
    assert.equal(again.status, 304);
    assert.equal(again.body.length, 0);
    const other = await get(server.address, '/index.html', { 'Accept-Encoding': 'gzip', 'If-None-Match': first.headers.etag });
    assert.equal(other.status, 200, 'another coding is another file');
  });

  // If-None-Match is compared weakly and wins over If-Modified-Since.
  test('the validators a browser or a proxy sends are honoured', async () => {
    const first = await get(server.address, '/sw.js');
    const { etag } = first.headers;
    const modified = first.headers['last-modified'];
    const earlier = new Date(Date.parse(modified) - 1000).toUTCString();
    const conditions = [
      [{ 'If-None-Match': etag }, 304],
      [{ 'If-None-Match': `W/${etag}` }, 304],
      [{ 'If-None-Match': `"other", ${etag}` }, 304],
      [{ 'If-None-Match': '*' }, 304],
      [{ 'If-None-Match': '"other"' }, 200],
      [{ 'If-Modified-Since': modified }, 304],
      [{ 'If-Modified-Since': earlier }, 200],
      [{ 'If-Modified-Since': 'yesterday' }, 200],
      [{ 'If-None-Match': '"other"', 'If-Modified-Since': modified }, 200],
    ];
    for (const [headers, status] of conditions) {
      const res = await get(server.address, '/sw.js', headers);
      assert.equal(res.status, status, JSON.stringify(headers));
      if (status === 304) assert.equal(res.headers.etag, etag);
    }
  });

  test('the page comes with the Content-Security-Policy it needs, every answer with nosniff', async () => {
    const page = await get(server.address, '/');
    assert.match(page.headers['content-security-policy'],
      /^default-src 'none'; script-src 'self' 'sha256-[A-Za-z0-9+/=]{44}' 'wasm-unsafe-eval'; style-src 'sha256-/);
    const answers = [page, await get(server.address, '/sw.js', { 'If-None-Match': '*' }), await get(server.address, '/no'),
      await get(server.address, '/', {}, 'POST'), await raw(server.address, 'GET / HTTP/1.1\r\n\r\n')];
    assert.deepEqual(answers.map((a) => a.status), [200, 304, 404, 405, 400]);
    for (const a of answers) assert.equal(a.headers['x-content-type-options'], 'nosniff', String(a.status));
  });

  // Taken as a strict server does, and each answered without ending the server.
  const malformed = [
    ['no Host', 'GET / HTTP/1.1\r\n\r\n', 400],
    ['a field without a colon', 'GET / HTTP/1.1\r\nHost: x\r\nAccept\r\n\r\n', 400],
    ['a folded field', 'GET / HTTP/1.1\r\nHost: x\r\nAccept: a\r\n b\r\n\r\n', 400],
    ['a space before the colon', 'GET / HTTP/1.1\r\nHost : x\r\n\r\n', 400],
    ['two Hosts', 'GET / HTTP/1.1\r\nHost: x\r\nHost: y\r\n\r\n', 400],
    ['a body', 'GET / HTTP/1.1\r\nHost: x\r\nContent-Length: 5\r\n\r\nhello', 400],
    ['a chunked body', 'GET / HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n', 400],
    ['an absolute target', 'GET http://x/ HTTP/1.1\r\nHost: x\r\n\r\n', 400],
    ['HTTP/2.0', 'GET / HTTP/2.0\r\nHost: x\r\n\r\n', 505],
    ['a head of 20 KB', `GET / HTTP/1.1\r\nHost: x\r\nX: ${'a'.repeat(20000)}\r\n\r\n`, 431],
    ['a name that is not UTF-8', 'GET /%ff.html HTTP/1.1\r\nHost: x\r\n\r\n', 404],
    ['a bad Accept-Encoding', 'GET / HTTP/1.1\r\nHost: x\r\nAccept-Encoding: gzip;q=.\r\nConnection: close\r\n\r\n', 200],
  ];
  for (const [what, text, status] of malformed) {
    test(`a request with ${what} is answered ${status}`, async () => {
      assert.equal((await raw(server.address, text)).status, status);
      assert.equal((await get(server.address, '/')).status, 200);
    });
  }

  test('HEAD tells what GET would send, without the body', async () => {
    const res = await get(server.address, `/${wasm}`, { 'Accept-Encoding': 'gzip' }, 'HEAD');
    assert.equal(res.status, 200);
    assert.equal(Number(res.headers['content-length']), statSync(join(site, `${wasm}.gz`)).size);
    assert.equal(res.body.length, 0);
  });

  // Nothing outside the site's files: no listing, no build tree, no way up.
  const refused = ['/tree/', '/../tree/', '/%2e%2e/README.md', '/..%2fREADME.md', '/.hidden', '/nothing.js',
    '/index.html/x'];
  for (const path of refused) {
    test(`${path} is not found`, async () => {
      const res = await get(server.address, path);
      assert.equal(res.status, 404);
      assert.doesNotMatch(res.body.toString(), /Directory listing|<a href/);
    });
  }
});

// Links in the site lead nowhere outside it: a precompressed copy as much as
// the file itself, and a folder link is not found, not redirected.
describe('scripts/serve-web.sh and links', () => {
  let server;
  let folder;
  before(async () => {
    folder = mkdtempSync(join(tmpdir(), 'demo3d-links-'));
    const copy = join(folder, 'site');
    cpSync(site, copy, { recursive: true });
    writeFileSync(join(folder, 'secret.txt'), 'secret\n');
    writeFileSync(join(folder, 'secret.txt.gz'), gzipSync('secret\n'));
    rmSync(join(copy, 'sw.js.gz'));
    symlinkSync(join(folder, 'secret.txt.gz'), join(copy, 'sw.js.gz'));
    symlinkSync(join(folder, 'secret.txt'), join(copy, 'notes.txt'));
    symlinkSync(folder, join(copy, 'up'));
    symlinkSync('index.html', join(copy, 'start.html'));
    server = await serve(copy);
  });
  after(async () => {
    await server?.stop();
    rmSync(folder, { recursive: true, force: true });
  });

  const cases = [
    ['/sw.js', 'gzip', 200, 'sw.js'],
    ['/notes.txt', '', 404],
    ['/up', '', 404],
    ['/up/', '', 404],
    ['/up/secret.txt', '', 404],
    ['/start.html', '', 200, 'index.html'],
  ];
  for (const [path, accept, status, file] of cases) {
    test(`${path} is ${status === 404 ? 'not found' : `the site's ${file}`}`, async () => {
      const res = await get(server.address, path, { 'Accept-Encoding': accept });
      assert.equal(res.status, status);
      assert.equal(res.headers['content-encoding'], undefined);
      assert.equal(res.headers.location, undefined);
      if (file) assert.ok(res.body.equals(readFileSync(join(site, file))), 'not the site\'s file');
      else assert.doesNotMatch(res.body.toString(), /secret/);
    });
  }
});

// Many clients, slow, idle or all at once: one process with one thread and a
// real listen queue, the slow and the idle let go, and every one answered.
describe('scripts/serve-web.sh under load', () => {
  let server;
  let url;
  before(async () => {
    server = await serve();
    url = new URL(server.address);
  });
  after(() => server?.stop());

  const open = () => new Promise((resolve, reject) => {
    const socket = connect(Number(url.port), url.hostname, () => resolve(socket));
    socket.on('error', reject);
  });
  const closed = (socket) => new Promise((resolve) => {
    if (socket.destroyed) resolve();
    socket.on('close', resolve);
    socket.on('error', () => {});
  });
  const threads = () => Number(/^Threads:\s+(\d+)/m.exec(readFileSync(`/proc/${server.pid}/status`, 'utf8'))[1]);

  test('a slow client is cut off after its time, and others are answered meanwhile', async () => {
    const slow = await Promise.all(Array.from({ length: 50 }, open));
    const start = Date.now();
    const drip = setInterval(() => {
      for (const s of slow) if (!s.destroyed) s.write('G');
    }, 500);
    try {
      assert.equal((await get(server.address, '/')).status, 200);
      await Promise.race([Promise.all(slow.map(closed)), pause(20000)]);
      assert.ok(slow.every((s) => s.destroyed || s.readableEnded), 'a slow client is still held');
      assert.ok(Date.now() - start < 20000);
    } finally {
      clearInterval(drip);
      for (const s of slow) s.destroy();
    }
  });

  test('300 idle connections take no thread each, the oldest make room, and a request is answered', async () => {
    const idle = [];
    try {
      for (let i = 0; i < 300; ++i) idle.push(await open());
      await pause(300);
      assert.ok(threads() <= 2, `${threads()} threads`);
      assert.equal((await get(server.address, '/')).status, 200);
      await Promise.race([Promise.all(idle.slice(0, 40).map(closed)), pause(5000)]);
      assert.ok(idle.slice(0, 40).every((s) => s.destroyed || s.readableEnded), 'the oldest idle connections are kept');
    } finally {
      for (const s of idle) s.destroy();
    }
  });

  test('50 clients at once are all answered, from a listen queue longer than 5', async () => {
    if (existsSync('/usr/bin/ss')) {
      const queue = execFileSync('ss', ['-ltnH', `sport = :${url.port}`], { encoding: 'utf8' }).trim().split(/\s+/)[2];
      assert.ok(Number(queue) >= 128, `a listen queue of ${queue}`);
    }
    const answers = await Promise.all(Array.from({ length: 50 }, () => get(server.address, '/', { Connection: 'close' })));
    assert.deepEqual(new Set(answers.map((a) => a.status)), new Set([200]));
  });
});
