// The page in headless Chromium against the native program: the same screens,
// the same PNG, the same messages, driven by keys and taps.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { chromium } from 'playwright-core';
import { PNG } from 'pngjs';

const native = process.env.DEMO3D_NATIVE;
const address = process.env.DEMO3D_PAGE;
const seed = 4660;

let browser;
let captures;

// The native program's captures of one headless run.
function capture(args, points) {
  const files = {};
  const argv = ['--backend', 'headless', ...args];
  for (const when of points) {
    files[when] = join(captures, `${args.join('_')}-${when}.png`);
    argv.push('--capture', `${when}=${files[when]}`);
  }
  execFileSync(native, argv);
  return Object.fromEntries(Object.entries(files).map(([when, file]) => [when, readFileSync(file)]));
}

before(async () => {
  captures = mkdtempSync(join(tmpdir(), 'demo3d-web-'));
  const args = ['--disable-background-networking', '--disable-component-update', '--disable-sync',
    '--no-first-run', '--disable-quic'];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  browser = await chromium.launch({ executablePath: '/usr/bin/chromium', args });
});

after(async () => {
  await browser?.close();
  rmSync(captures, { recursive: true, force: true });
});

async function open(query, device = {}) {
  const context = await browser.newContext({ viewport: { width: 1400, height: 1100 }, deviceScaleFactor: 1,
    acceptDownloads: true, ...device });
  const page = await context.newPage();
  const problems = [];
  page.on('pageerror', (e) => problems.push(e.message));
  page.on('requestfailed', (r) => problems.push('failed: ' + r.url()));
  await page.goto(address + query);
  return { page, context, problems };
}

function waitPhase(page, phase) {
  return page.waitForFunction((p) => window.demo3d.phase === p || window.demo3d.phase === 'error', phase)
    .then(() => page.evaluate(() => window.demo3d.phase))
    .then((now) => assert.equal(now, phase, 'the page went to ' + now));
}

// Every pixel of `shown` (RGBA, `scale` pixels per screen pixel each way)
// against the native capture's pixel under it; the first difference reported.
function assertShows(shown, width, height, scale, expected) {
  const want = PNG.sync.read(expected);
  assert.equal(width, want.width * scale);
  assert.equal(height, want.height * scale);
  for (let y = 0; y < height; ++y) {
    for (let x = 0; x < width; ++x) {
      const i = (y * width + x) * 4;
      const j = (Math.floor(y / scale) * want.width + Math.floor(x / scale)) * 4;
      for (let c = 0; c < 3; ++c) {
        if (shown[i + c] !== want.data[j + c]) {
          assert.fail(`pixel (${x}, ${y}) is ${shown.slice(i, i + 3)}, the capture's ${want.data.slice(j, j + 3)}`);
        }
      }
    }
  }
}

// A GIF with every frame's delay set to 0: runs shown for different times
// (real time here, a virtual clock headless) compare equal in all else.
function withoutDelays(gif) {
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

async function assertScreenshot(page, expected) {
  const scale = await page.evaluate(() => window.demo3d.scale);
  const shot = PNG.sync.read(await page.locator('#screen').screenshot());
  assertShows(shot.data, shot.width, shot.height, scale, expected);
}

describe('the page', () => {
  test('shows the title page, the animation and the closing page as the program does', async () => {
    const want = capture(['--seed', String(seed), '--frames', '400'], ['title', '300', 'final']);
    const { page, context, problems } = await open(`?seed=${seed}`);
    await waitPhase(page, 'title');
    assert.equal(await page.evaluate(() => window.demo3d.frame), 0);
    await assertScreenshot(page, want.title);

    // The canvas as it is when frame 300 is shown, taken in the same turn.
    await page.evaluate(() => {
      window.demo3d.onphase = (phase, frame) => {
        if (frame !== 300 || window.frame300) return;
        const c = document.getElementById('screen');
        window.frame300 = Array.from(c.getContext('2d').getImageData(0, 0, c.width, c.height).data);
      };
    });
    await page.keyboard.press('Space');
    await waitPhase(page, 'animation');
    const rate = await page.evaluate(async () => {
      const [f0, t0] = [window.demo3d.frame, performance.now()];
      await new Promise((r) => setTimeout(r, 2000));
      return ((window.demo3d.frame - f0) * 1000) / (performance.now() - t0);
    });
    assert.ok(rate > 30 && rate <= 41, `${rate.toFixed(1)} frames a second, not about 40`);
    await page.waitForFunction(() => window.frame300 !== undefined, null, { timeout: 30000 });
    assertShows(await page.evaluate(() => window.frame300), 640, 480, 1, want['300']);

    await page.keyboard.press('x');
    await waitPhase(page, 'closing');
    await assertScreenshot(page, want.final);
    await page.keyboard.press('Enter');
    await waitPhase(page, 'done');
    assert.deepEqual(problems, []);
    await context.close();
  });

  test('640x350 is drawn as the program draws it, shown at 4:3', async () => {
    const want = capture(['--seed', String(seed), '--ega'], ['title']);
    const { page, context } = await open(`?seed=${seed}&ega=1`);
    await waitPhase(page, 'title');
    const shown = await page.evaluate(() => {
      const c = document.getElementById('screen');
      const box = c.getBoundingClientRect();
      return { data: Array.from(c.getContext('2d').getImageData(0, 0, c.width, c.height).data),
        width: c.width, height: c.height, shape: box.width / box.height };
    });
    assertShows(shown.data, shown.width, shown.height, 1, want.title);
    assert.ok(Math.abs(shown.shape - 4 / 3) < 0.01, `shown at ${shown.shape}`);
    await context.close();
  });

  test('a tap is a key, on a phone too', async () => {
    const phone = { viewport: { width: 390, height: 844 }, deviceScaleFactor: 3, isMobile: true, hasTouch: true };
    const { page, context } = await open(`?seed=${seed}`, phone);
    await waitPhase(page, 'title');
    for (const next of ['animation', 'closing', 'done']) {
      await page.locator('#screen').tap();
      await waitPhase(page, next);
    }
    // The picture fits the narrow window.
    const width = await page.evaluate(() => document.getElementById('screen').getBoundingClientRect().width);
    assert.ok(width <= 390 && width > 300, `the picture is ${width} wide`);
    await context.close();
  });

  // A hidden tab holds timers back; a busy main thread does the same, and headless.
  test('after its timers were held back it goes on at its pace, it does not race to catch up', async () => {
    const { page, context } = await open(`?seed=${seed}`);
    await waitPhase(page, 'title');
    await page.keyboard.press('Space');
    await waitPhase(page, 'animation');
    const before = await page.evaluate(() => {
      const frame = window.demo3d.frame;
      for (const end = performance.now() + 1500; performance.now() < end;);
      return frame;
    });
    await new Promise((r) => setTimeout(r, 1000));
    // About 40 frames for the second it ran, none owed for the 1.5 s it was held.
    const frames = (await page.evaluate(() => window.demo3d.frame)) - before;
    assert.ok(frames >= 20 && frames <= 46, `${frames} frames in the second after the pause`);
    await context.close();
  });

  test('saves the screen as the PNG a capture writes', async () => {
    const want = capture(['--seed', String(seed)], ['title']);
    const { page, context } = await open(`?seed=${seed}`);
    await waitPhase(page, 'title');
    const [download] = await Promise.all([page.waitForEvent('download'), page.click('#save')]);
    const saved = readFileSync(await download.path());
    assert.ok(saved.equals(want.title), 'the saved PNG differs from the capture');
    // The click on the button was no key.
    assert.equal(await page.evaluate(() => window.demo3d.phase), 'title');
    await context.close();
  });

  // Bad values get the program's own message, shown on the page.
  const bad = [
    { query: '?seed=70000', args: ['--seed', '70000'] },
    { query: '?seed=abc', args: ['--seed', 'abc'] },
    { query: '?seed=', args: ['--seed', ''] },
    { query: '?frames=0', args: ['--frames', '0'] },
    { query: '?ega=yes', says: "?ega= must be 0 or 1, not 'yes'" },
  ];
  for (const { query, args, says } of bad) {
    test(`${query} shows one clear message`, async () => {
      const expected = says ?? spawnSync(native, ['--backend', 'headless', ...args], { encoding: 'utf8' }).stderr.trim();
      assert.notEqual(expected, '');
      const { page, context } = await open(query);
      await page.waitForFunction(() => window.demo3d.phase === 'error');
      assert.equal(await page.locator('#message').innerText(), expected);
      assert.ok(await page.locator('#message').isVisible());
      await context.close();
    });
  }

  test('?record=1 offers the run as the GIF --record writes', async () => {
    const { page, context } = await open(`?seed=${seed}&record=1&frames=20`);
    await waitPhase(page, 'title');
    await page.keyboard.press('a');
    await waitPhase(page, 'closing');
    await page.keyboard.press('a');
    await waitPhase(page, 'done');
    const link = page.locator('#recording');
    await link.waitFor({ state: 'visible' });
    const [download] = await Promise.all([page.waitForEvent('download'), link.click()]);
    const gif = readFileSync(await download.path());
    const file = join(captures, 'native.gif');
    execFileSync(native, ['--backend', 'headless', '--seed', String(seed), '--frames', '20', '--record', file]);
    assert.ok(withoutDelays(gif).equals(withoutDelays(readFileSync(file))), 'the GIF differs from --record\'s');
    await context.close();
  });
});
