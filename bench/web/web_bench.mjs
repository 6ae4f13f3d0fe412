// The page in headless Chromium: file sizes, load-to-title time, the frame
// period over 400 frames (median, 99th percentile), and main-thread CPU a frame
// against the minimal page (bench/web/minimal/), measured in turns in one
// browser from Chromium's own task and script times; then the share of a core
// that all the browser's processes take for each, in Chromium and in Firefox.
// node bench/web/web_bench.mjs SITE_DIR PAGE_ADDRESS MINIMAL_ADDRESS
import { existsSync, readdirSync, readFileSync } from 'node:fs';
import { gzipSync } from 'node:zlib';
import { createRequire } from 'node:module';
import { join } from 'node:path';

const [site, address, minimal] = process.argv.slice(2);
const require = createRequire(join(process.cwd(), 'tests/web/package.json'));
const puppeteer = require('puppeteer-core');
const frames = 400;
const rounds = Number(process.env.ROUNDS ?? 5);

const kb = (n) => `${(n / 1024).toFixed(1)} KB`;
const size = (name) => {
  try {
    return readFileSync(join(site, name)).length;
  } catch {
    return null;
  }
};
const files = readdirSync(site);
const program = files.filter((f) => /^demo3d(\.[0-9a-f]{12})?\.(js|wasm)$/.test(f));
let raw = 0;
let packed = 0;
for (const name of [...program, 'index.html']) {
  const bytes = readFileSync(join(site, name));
  const gz = gzipSync(bytes, { level: 9 }).length;
  const br = size(`${name}.br`);
  console.log(`${name.padEnd(26)} ${kb(bytes.length).padStart(9)}  gzipped ${kb(gz).padStart(8)}` +
    (br === null ? '' : `  brotli ${kb(br).padStart(8)}`));
  if (name !== 'index.html') {
    raw += bytes.length;
    packed += gz;
  }
}
console.log(`${'.wasm + .js'.padEnd(26)} ${kb(raw).padStart(9)}  gzipped ${kb(packed).padStart(8)}  (goal: under 300 KB, 120 KB)`);

const args = ['--disable-component-update', '--disable-quic'];
if (process.getuid() === 0) args.push('--no-sandbox');
let browser = await puppeteer.launch({ executablePath: '/usr/bin/chromium', headless: true, args });
const viewport = { width: 1400, height: 1100, deviceScaleFactor: 1 };

const loads = [];
for (let i = 0; i < 5; ++i) {
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  await page.setViewport(viewport);
  const start = Date.now();
  await page.goto(`${address}?seed=4660`);
  await page.waitForFunction(() => window.demo3d.phase === 'title', { polling: 5 });
  loads.push(Date.now() - start);
  await context.close();
}
loads.sort((a, b) => a - b);
console.log(`load to title: median ${loads[2]} ms (of 5: ${loads.join(', ')})`);

// CPU seconds so far of the browser and all its processes (GPU, renderers,
// network, content), from /proc.
function browserCpu() {
  const procs = new Map();
  for (const pid of readdirSync('/proc').filter((d) => /^[0-9]+$/.test(d))) {
    try {
      const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      procs.set(Number(pid), { parent: Number(fields[1]), ticks: Number(fields[11]) + Number(fields[12]) });
    } catch {
      // gone meanwhile
    }
  }
  const tree = new Set([browser.process().pid]);
  for (let grew = true; grew;) {
    grew = false;
    for (const [pid, p] of procs) {
      if (!tree.has(pid) && tree.has(p.parent)) {
        tree.add(pid);
        grew = true;
      }
    }
  }
  let ticks = 0;
  for (const pid of tree) ticks += procs.get(pid)?.ticks ?? 0;
  return ticks / 100;
}

// What `page` has cost so far: main-thread busy time (all tasks, and script
// alone) as Chromium counts it, where it can tell; the browser's processes.
async function meter(page, metrics) {
  const cdp = metrics ? await page.createCDPSession() : null;
  await cdp?.send('Performance.enable');
  return async () => {
    const m = cdp ? Object.fromEntries((await cdp.send('Performance.getMetrics')).metrics.map((x) => [x.name, x.value])) : {};
    return { task: m.TaskDuration, script: m.ScriptDuration, all: browserCpu(), wall: performance.now() / 1000 };
  };
}

function perFrame(before, after, count) {
  return {
    task: (after.task - before.task) / count,
    script: (after.script - before.script) / count,
    all: (after.all - before.all) / (after.wall - before.wall),
  };
}

// The demo's animation of `frames` frames: its CPU a frame and its periods.
async function demo(metrics) {
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  await page.setViewport(viewport);
  await page.goto(`${address}?seed=4660&frames=${frames + 1}`);
  await page.waitForFunction(() => window.demo3d.phase === 'title');
  await page.evaluate(() => {
    window.shown = [];
    window.demo3d.onphase = (phase) => {
      if (phase === 'animation') window.shown.push(performance.now());
    };
  });
  const busy = await meter(page, metrics);
  const before = await busy();
  await page.keyboard.press(' ');
  await page.waitForFunction(() => window.demo3d.phase === 'closing', { timeout: 60000 });
  const after = await busy();
  const shown = await page.evaluate(() => window.shown);
  await context.close();
  const periods = shown.slice(1).map((t, i) => t - shown[i]);
  return { ...perFrame(before, after, shown.length), periods };
}

// The minimal page over the same number of frames.
async function reference(metrics) {
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  await page.setViewport(viewport);
  await page.goto(minimal);
  await page.waitForFunction(() => window.shown > 10);
  const busy = await meter(page, metrics);
  const start = await page.evaluate(() => window.shown);
  const before = await busy();
  await page.waitForFunction((n) => window.shown >= n, { timeout: 60000 }, start + frames);
  const after = await busy();
  const count = (await page.evaluate(() => window.shown)) - start;
  await context.close();
  return perFrame(before, after, count);
}

// Both pages in turns, `rounds` times each.
async function measure(metrics) {
  const ours = [];
  const theirs = [];
  for (let i = 0; i < rounds; ++i) {
    theirs.push(await reference(metrics));
    ours.push(await demo(metrics));
  }
  await browser.close();
  return { ours, theirs };
}

const median = (values) => values.slice().sort((a, b) => a - b)[Math.floor(values.length / 2)];
const ms = (s) => (s * 1000).toFixed(2);
const share = (v) => `${(v * 100).toFixed(0)}%`;
function shares(name, { ours, theirs }) {
  console.log(`all of ${name}'s processes, share of a core, median of ${rounds}: page ${share(median(ours.map((r) => r.all)))},` +
    ` minimal page ${share(median(theirs.map((r) => r.all)))} (page ${ours.map((r) => share(r.all)).join(', ')};` +
    ` minimal ${theirs.map((r) => share(r.all)).join(', ')})`);
}

const chromium = await measure(true);
const periods = chromium.ours.flatMap((r) => r.periods).sort((a, b) => a - b);
const at = (q) => periods[Math.min(periods.length - 1, Math.floor(q * periods.length))];
console.log(`frame period over ${periods.length}: median ${at(0.5).toFixed(2)} ms, 99th percentile ${at(0.99).toFixed(2)} ms,` +
  ` min ${periods[0].toFixed(2)}, max ${periods[periods.length - 1].toFixed(2)} (goal: median 25.0 to 25.6)`);
for (const [what, key] of [['main-thread CPU (TaskDuration)', 'task'], ['script (ScriptDuration)', 'script']]) {
  const a = median(chromium.ours.map((r) => r[key]));
  const b = median(chromium.theirs.map((r) => r[key]));
  console.log(`${what} a frame, median of ${rounds}: page ${ms(a)} ms, minimal page ${ms(b)} ms, ratio ${(a / b).toFixed(2)}` +
    ` (page ${chromium.ours.map((r) => ms(r[key])).join(', ')}; minimal ${chromium.theirs.map((r) => ms(r[key])).join(', ')})`);
}
shares('Chromium', chromium);

if (existsSync('/usr/bin/firefox-esr')) {
  browser = await puppeteer.launch({ browser: 'firefox', executablePath: '/usr/bin/firefox-esr', headless: true });
  shares('Firefox', await measure(false));
} else {
  console.log('Firefox: not installed');
}
