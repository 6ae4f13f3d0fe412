// The program's memory through a long recording in headless Chromium: the
// wasm memory's size each minute of a ?record=1 run, and the GIF it offers.
// node bench/web/record_memory.mjs PAGE_ADDRESS [MINUTES] (default 10)
import { createRequire } from 'node:module';
import { join } from 'node:path';

const [address, minutes = '10'] = process.argv.slice(2);
const require = createRequire(join(process.cwd(), 'tests/web/package.json'));
const puppeteer = require('puppeteer-core');
const args = ['--disable-component-update', '--disable-quic'];
if (process.getuid() === 0) args.push('--no-sandbox');
const browser = await puppeteer.launch({ executablePath: '/usr/bin/chromium', headless: true, args });
const page = await browser.newPage();
await page.setViewport({ width: 1400, height: 1100, deviceScaleFactor: 1 });
// The page's policy lets no script fetch its blobs: they are kept by URL.
await page.evaluateOnNewDocument(() => {
  const create = URL.createObjectURL;
  window.blobs = new Map();
  URL.createObjectURL = (blob) => {
    const url = create.call(URL, blob);
    window.blobs.set(url, blob);
    return url;
  };
});
await page.goto(`${address}?seed=4660&record=1&frames=1000000000`);
await page.waitForFunction(() => window.demo3d.phase === 'title');
await page.keyboard.press(' ');
// The program's memory is emscripten's `wasmMemory`, a global of its script.
// eslint-disable-next-line no-undef
const sample = () => page.evaluate(() => [window.demo3d.frame, wasmMemory.buffer.byteLength]);
const mb = (n) => `${(n / 2 ** 20).toFixed(0)} MB`;
const sizes = [];
for (let m = 0; m <= Number(minutes); ++m) {
  if (m) await new Promise((resolve) => setTimeout(resolve, 60000));
  const [frame, bytes] = await sample();
  sizes.push(mb(bytes));
  console.log(`minute ${m}: frame ${frame}, wasm memory ${mb(bytes)}`);
}
await page.keyboard.press(' ');
await page.waitForFunction(() => window.demo3d.phase === 'closing');
await page.keyboard.press(' ');
await page.waitForSelector('#recording', { visible: true });
const gif = await page.evaluate(() => window.blobs.get(document.getElementById('recording').href).size);
console.log(`recording of ${minutes} minutes: wasm memory ${sizes.join(' -> ')}; the GIF ${mb(gif)}`);
await browser.close();
