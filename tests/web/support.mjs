// What the browser tests share: the page's server, the browsers, the native
// program's captures, and pictures compared pixel by pixel.
import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import { cpSync, existsSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:http';
import { extname, join } from 'node:path';
import puppeteer from 'puppeteer-core';
import { PNG } from 'pngjs';

export const root = new URL('../..', import.meta.url).pathname;
export const native = process.env.DEMO3D_NATIVE;
export const site = process.env.DEMO3D_SITE;

// scripts/serve-web.sh on a free port, over `folder`.
export async function serve(folder = site) {
  const child = spawn(join(root, 'scripts/serve-web.sh'), ['0'], {
    env: { ...process.env, DEMO3D_WEB_DIR: folder }, stdio: ['ignore', 'pipe', 'pipe'],
  });
  let said = '';
  const address = await new Promise((resolve, reject) => {
    child.stdout.on('data', (chunk) => {
      said += chunk;
      const found = /^demo3d: (http\S+)/m.exec(said);
      if (found) resolve(found[1]);
    });
    child.stderr.on('data', (chunk) => (said += chunk));
    child.on('exit', () => reject(new Error(`serve-web.sh ended: ${said}`)));
  });
  return {
    address,
    pid: child.pid,
    stop: () => new Promise((resolve) => {
      if (child.exitCode !== null) return resolve();
      child.once('exit', resolve);
      child.kill();
    }),
  };
}

// A host of the site's files that serves them otherwise: `change(name,
// headers)` may alter each answer's headers, or return false for a 404.
export async function host(folder, change) {
  const types = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm', '.png': 'image/png',
    '.webmanifest': 'application/manifest+json' };
  const server = createServer((req, res) => {
    const name = new URL(req.url, 'http://x').pathname.slice(1) || 'index.html';
    const file = join(folder, name);
    const headers = { 'Content-Type': types[extname(name)] ?? 'application/octet-stream',
      'X-Content-Type-Options': 'nosniff', 'Cache-Control': 'no-store' };
    if (name.includes('/') || !existsSync(file) || change(name, headers) === false) {
      res.writeHead(404, { 'X-Content-Type-Options': 'nosniff' }).end();
      return;
    }
    res.writeHead(200, headers).end(readFileSync(file));
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return { address: `http://127.0.0.1:${server.address().port}/`, stop: () => new Promise((r) => server.close(r)) };
}

// The switches a driver adds to keep background tabs at full speed are left
// out: a hidden page here is held back as a visitor's is.
const chromiumDefaultsLeftOut = ['--disable-background-timer-throttling', '--disable-backgrounding-occluded-windows',
  '--disable-renderer-backgrounding'];

export const browsers = {
  chromium: {
    executable: '/usr/bin/chromium',
    launch: () => puppeteer.launch({
      executablePath: '/usr/bin/chromium', headless: true, ignoreDefaultArgs: chromiumDefaultsLeftOut,
      args: ['--disable-component-update', '--disable-quic', ...(process.getuid?.() === 0 ? ['--no-sandbox'] : [])],
    }),
  },
  // Driven over WebDriver BiDi.
  firefox: {
    executable: '/usr/bin/firefox-esr',
    launch: () => puppeteer.launch({ browser: 'firefox', executablePath: '/usr/bin/firefox-esr', headless: true }),
  },
};

// Why the browser cannot run here, or null.
export function missing(name) {
  return existsSync(browsers[name].executable) ? null : `${browsers[name].executable} is not installed`;
}

// The native program's captures of one headless run, by capture point.
export function capture(folder, args, points) {
  const files = {};
  const argv = ['--backend', 'headless', ...args];
  for (const when of points) {
    files[when] = join(folder, `${args.join('_')}-${when}.png`);
    argv.push('--capture', `${when}=${files[when]}`);
  }
  execFileSync(native, argv);
  return Object.fromEntries(Object.entries(files).map(([when, file]) => [when, readFileSync(file)]));
}

// Every pixel of `shown` (RGBA rows of `width`), from (left, top), against the
// PNG `expected` with each of its pixels `scale` pixels wide and `tall` high.
export function assertShows(shown, width, expected, { left = 0, top = 0, scale = 1, tall = scale } = {}) {
  const want = PNG.sync.read(expected);
  const across = want.width * scale;
  const down = Math.round(want.height * tall);
  for (let y = 0; y < down; ++y) {
    for (let x = 0; x < across; ++x) {
      const i = ((top + y) * width + left + x) * 4;
      const j = (Math.floor(y / tall) * want.width + Math.floor(x / scale)) * 4;
      for (let c = 0; c < 3; ++c) {
        if (shown[i + c] !== want.data[j + c]) {
          assert.fail(`pixel (${x}, ${y}) is ${Array.from(shown.slice(i, i + 3))}, the capture's ` +
            `${Array.from(want.data.slice(j, j + 3))} (${scale} device pixels to a pixel)`);
        }
      }
    }
  }
}

// Bytes out of the page as base64 (a long array of numbers is slow to pass
// over WebDriver BiDi); the page defines `window.packed(bytes)` through
// `packing`, given to evaluateOnNewDocument.
// The page's blobs are kept by their URL: its Content-Security-Policy does not
// let a script fetch them.
export function packing() {
  window.blobs = new Map();
  const create = URL.createObjectURL;
  URL.createObjectURL = (blob) => {
    const url = create.call(URL, blob);
    window.blobs.set(url, blob);
    return url;
  };
  window.packed = (bytes) => {
    let text = '';
    for (let i = 0; i < bytes.length; i += 0x8000) text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    return btoa(text);
  };
}
export const unpacked = (text) => Buffer.from(text, 'base64');

// The canvas's own pixels (RGBA), as the page last drew them.
export async function canvasPixels(page) {
  const { data, width } = await page.evaluate(() => {
    const c = document.getElementById('screen');
    return { data: window.packed(c.getContext('2d').getImageData(0, 0, c.width, c.height).data), width: c.width };
  });
  return { data: unpacked(data), width };
}

// The window as it is on the screen, in device pixels, and where the picture
// is in it.
export async function screenshot(page) {
  const shot = PNG.sync.read(Buffer.from(await page.screenshot()));
  const at = await page.evaluate(() => {
    const r = document.getElementById('screen').getBoundingClientRect();
    return { left: r.left * devicePixelRatio, top: r.top * devicePixelRatio, scale: window.demo3d.scale };
  });
  return { ...shot, ...at };
}

// A GIF with every frame's delay set to 0: runs shown for different times
// (real time here, a virtual clock headless) compare equal in all else.
export function withoutDelays(gif) {
  const out = Buffer.from(gif);
  const subBlocks = (i) => {
    while (out[i] !== 0) i += out[i] + 1;
    return i + 1;
  };
  let i = 13 + (out[10] & 0x80 ? 3 << ((out[10] & 7) + 1) : 0);
  while (i < out.length && out[i] !== 0x3b) {
    if (out[i] === 0x21) {
      if (out[i + 1] === 0xf9) out[i + 4] = out[i + 5] = 0;
      i = subBlocks(i + 2);
    } else if (out[i] === 0x2c) {
      const packed = out[i + 9];
      i = subBlocks(i + 10 + (packed & 0x80 ? 3 << ((packed & 7) + 1) : 0) + 1);
    } else {
      assert.fail(`not a GIF block at ${i}`);
    }
  }
  assert.equal(i, out.length - 1, 'the GIF ends early');
  return out;
}

export const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Every row and column of the letters of the PNG `expected` is still its own in the picture
// shown from (left, top) at `scale` device pixels a pixel (`tall` down), even
// where that is a fraction: the device pixels over each pixel, averaged, are
// not much nearer the next row than their own wherever those two rows differ,
// and the same for columns. A row dropped, shown as its neighbour, fails here;
// a smooth scale, which mixes a row with its neighbours, passes.
export function assertLegible(shot, width, expected, { left, top, scale, tall = scale }) {
  const want = PNG.sync.read(expected);
  const [w, h] = [want.width, want.height];
  const light = (data, i) => 0.3 * data[i] + 0.59 * data[i + 1] + 0.11 * data[i + 2];
  const source = new Float64Array(w * h);
  for (let i = 0; i < w * h; ++i) source[i] = light(want.data, i * 4);
  const sum = new Float64Array(w * h);
  const count = new Uint32Array(w * h);
  const down = Math.ceil(h * tall);
  const across = Math.ceil(w * scale);
  const [x0, y0] = [Math.round(left), Math.round(top)];
  for (let dy = 0; dy < down; ++dy) {
    const y = Math.floor((dy + 0.5 + y0 - top) / tall);
    if (y < 0 || y >= h) continue;
    for (let dx = 0; dx < across; ++dx) {
      const x = Math.floor((dx + 0.5 + x0 - left) / scale);
      if (x < 0 || x >= w) continue;
      sum[y * w + x] += light(shot, ((y0 + dy) * width + x0 + dx) * 4);
      ++count[y * w + x];
    }
  }
  // Smaller than a device pixel: the one under its centre.
  const shown = sum.map((v, i) => {
    if (count[i]) return v / count[i];
    const [x, y] = [i % w, Math.floor(i / w)];
    const [dx, dy] = [Math.floor(left + (x + 0.5) * scale), Math.floor(top + (y + 0.5) * tall)];
    return light(shot, (dy * width + dx) * 4);
  });
  // The letters' rows: a star is a lone pixel, a line of text lights many.
  const text = [];
  for (let y = 0; y < h; ++y) {
    let lit = 0;
    for (let x = 0; x < w; ++x) lit += source[y * w + x] > 0;
    if (lit >= 20) text.push(y);
  }
  const inText = new Set(text);
  const lost = [];
  const compare = (n, along, at, what, only) => {
    const apart = (a, b, from, to) => {
      let d = 0;
      for (const j of along) d += Math.abs(from[at(a, j)] - to[at(b, j)]);
      return d;
    };
    for (let i = 0; i + 1 < n; ++i) {
      if (!only(i) || apart(i, i + 1, source, source) < 200) continue;
      for (const [own, next] of [[i, i + 1], [i + 1, i]]) {
        if (3 * apart(own, next, shown, source) < apart(own, own, shown, source)) lost.push(`${what} ${own}`);
      }
    }
  };
  const columns = Array.from({ length: w }, (_, x) => x);
  compare(h, columns, (y, x) => y * w + x, 'row', (y) => inText.has(y) || inText.has(y + 1));
  compare(w, text, (x, y) => y * w + x, 'column', () => true);
  if (lost.length) assert.fail(`not legible at ${scale.toFixed(3)} device pixels a pixel: ${[...new Set(lost)].slice(0, 8).join(', ')}${lost.length > 8 ? '…' : ''}`);
}

// `folder` as the site's build `n` would be: for n > 0 its page and its worker
// changed as a new build changes them (the page marked data-build="n").
export function siteBuild(folder, n) {
  rmSync(folder, { recursive: true, force: true });
  cpSync(site, folder, { recursive: true });
  if (n === 0) return;
  for (const f of ['index.html', 'sw.js']) for (const ext of ['.gz', '.br']) rmSync(join(folder, f + ext));
  const html = readFileSync(join(folder, 'index.html'), 'utf8');
  writeFileSync(join(folder, 'index.html'), html.replace('<html lang="en">', `<html lang="en" data-build="${n}">`));
  const worker = readFileSync(join(folder, 'sw.js'), 'utf8');
  writeFileSync(join(folder, 'sw.js'), worker.replace(/^const version = "([^"]*)";/m, `const version = "$1-${n}";`));
}
