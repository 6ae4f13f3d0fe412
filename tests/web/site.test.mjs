// The built site and scripts/serve-web.sh as a static host: only the page's
// files, each text file precompressed beside it, sent with the coding the
// browser takes and headers that let it keep what never changes.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { request } from 'node:http';
import { readdirSync, readFileSync, statSync } from 'node:fs';
import { join } from 'node:path';
import { brotliDecompressSync, gunzipSync } from 'node:zlib';
import { serve, site } from './support.mjs';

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
    assert.deepEqual(page, [js, wasm, 'icon-180.png', 'icon-192.png', 'icon-48.png', 'icon-512.png', 'index.html',
      'manifest.webmanifest', 'sw.js'].sort());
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
