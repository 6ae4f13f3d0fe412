// The page in headless Chromium: file sizes, load-to-title time, the frame
// period over 400 frames (median, 99th percentile) and main-thread CPU a frame.
import { readFileSync } from 'node:fs';
import { gzipSync } from 'node:zlib';
import { createRequire } from 'node:module';
import { join } from 'node:path';

const [site, address] = process.argv.slice(2);
const require = createRequire(join(process.cwd(), 'tests/web/package.json'));
const { chromium } = require('playwright-core');
const frames = 400;

const kb = (n) => (n / 1024).toFixed(1) + ' KB';
let raw = 0;
let packed = 0;
for (const name of ['demo3d.wasm', 'demo3d.js', 'index.html']) {
  const bytes = readFileSync(join(site, name));
  const gz = gzipSync(bytes, { level: 9 }).length;
  console.log(`${name.padEnd(12)} ${kb(bytes.length).padStart(10)}  gzipped ${kb(gz).padStart(9)}`);
  if (name !== 'index.html') {
    raw += bytes.length;
    packed += gz;
  }
}
console.log(`.wasm + .js   ${kb(raw).padStart(9)}  gzipped ${kb(packed).padStart(9)}  (goal: under 300 KB, 120 KB)`);

const args = ['--disable-background-networking', '--disable-component-update', '--disable-sync', '--no-first-run',
  '--disable-quic'];
if (process.getuid() === 0) args.push('--no-sandbox');
const browser = await chromium.launch({ executablePath: '/usr/bin/chromium', args });
const loads = [];
for (let i = 0; i < 5; ++i) {
  const page = await browser.newPage();
  const start = Date.now();
  await page.goto(address + '?seed=4660');
  await page.waitForFunction(() => window.demo3d.phase === 'title', null, { polling: 5 });
  loads.push(Date.now() - start);
  await page.close();
}
loads.sort((a, b) => a - b);
console.log(`load to title: median ${loads[2]} ms (of 5: ${loads.join(', ')})`);

const page = await browser.newPage();
await page.goto(address + `?seed=4660&frames=${frames + 1}`);
await page.waitForFunction(() => window.demo3d.phase === 'title');
await page.evaluate(() => {
  window.shown = [];
  window.demo3d.onphase = (phase) => {
    if (phase === 'animation') window.shown.push(performance.now());
  };
});
const cdp = await page.context().newCDPSession(page);
await cdp.send('Performance.enable');
const busy = async () => (await cdp.send('Performance.getMetrics')).metrics.find((m) => m.name === 'TaskDuration').value;
const before = await busy();
await page.keyboard.press('Space');
await page.waitForFunction(() => window.demo3d.phase === 'closing', null, { timeout: 60000 });
const cpu = (await busy()) - before;
const shown = await page.evaluate(() => window.shown);
const periods = shown.slice(1).map((t, i) => t - shown[i]).sort((a, b) => a - b);
const at = (q) => periods[Math.min(periods.length - 1, Math.floor(q * periods.length))];
console.log(`frame period over ${periods.length}: median ${at(0.5).toFixed(2)} ms, 99th percentile ${at(0.99).toFixed(2)} ms,` +
  ` min ${periods[0].toFixed(2)}, max ${periods[periods.length - 1].toFixed(2)} (goal: median 25.0 to 25.6)`);
console.log(`main-thread CPU: ${((cpu * 1000) / shown.length).toFixed(2)} ms a frame`);
await browser.close();
