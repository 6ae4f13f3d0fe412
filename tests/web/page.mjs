// The page in a real browser against the native program: the same screens, the
// same PNG and GIF, driven by keys and taps; crisp pixels, a still layout,
// clear messages, a hidden tab at rest, and offline after one visit.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { cpSync, mkdtempSync, readdirSync, readFileSync, rmSync, truncateSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { PNG } from 'pngjs';
import {
  assertLegible, assertShows, browsers, canvasPixels, capture, host, missing, packing, pause, screenshot, serve, site,
  siteBuild, unpacked, withoutDelays,
} from './support.mjs';

const seed = 4660;
const desk = { width: 1400, height: 1100, deviceScaleFactor: 1 };
const phone = { width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true };

export function pageTests(name) {
  const skip = missing(name);
  if (skip) {
    test(`the page in ${name}`, { skip }, () => {});
    return;
  }
  const firefox = name === 'firefox';

  describe(`the page in ${name}`, () => {
    let browser;
    let server;
    let folder;
    let title;

    before(async () => {
      folder = mkdtempSync(join(tmpdir(), `demo3d-web-${name}-`));
      title = capture(folder, ['--seed', String(seed)], ['title']).title;
      server = await serve();
      browser = await browsers[name].launch();
    });

    after(async () => {
      await browser?.close();
      await server?.stop();
      rmSync(folder, { recursive: true, force: true });
    });

    // A page of its own (cookies, caches and service workers too), with the
    // canvas's box noted before every repaint from the very first.
    async function open(query, { viewport = desk, address = server.address, context } = {}) {
      context ??= await browser.createBrowserContext();
      const page = await context.newPage();
      await page.setViewport(viewport);
      const problems = [];
      page.on('pageerror', (e) => problems.push(e.message));
      page.on('requestfailed', (r) => problems.push(`failed: ${r.url()}`));
      await page.evaluateOnNewDocument(packing);
      await page.evaluateOnNewDocument(() => {
        window.violations = [];
        document.addEventListener('securitypolicyviolation', (e) => window.violations.push(e.violatedDirective));
        window.boxes = new Set();
        const note = () => {
          const c = document.getElementById('screen');
          if (c) {
            const r = c.getBoundingClientRect();
            window.boxes.add([r.left, r.top, r.width, r.height].join(' '));
          }
          if (window.demo3d?.phase !== 'title') requestAnimationFrame(note);
        };
        requestAnimationFrame(note);
      });
      await page.goto(address + query);
      return { page, context, problems };
    }

    async function waitPhase(page, phase, timeout = 30000) {
      await page.waitForFunction((p) => window.demo3d.phase === p || window.demo3d.phase === 'error',
        { timeout }, phase);
      const now = await page.evaluate(() => [window.demo3d.phase, window.demo3d.message]);
      assert.deepEqual(now, [phase, ''], `the page went to ${now[0]}`);
    }

    const phaseOf = (page) => page.evaluate(() => window.demo3d.phase);
    const label = (page) => page.$eval('#screen', (c) => c.getAttribute('aria-label'));
    const frameOf = (page) => page.evaluate(() => window.demo3d.frame);

    // What the page offers as a download (a link clicked in the script), by
    // name, with its bytes.
    async function catchDownloads(page) {
      await page.evaluate(() => {
        window.downloads = [];
        HTMLAnchorElement.prototype.click = function () {
          const name = this.download;
          window.downloads.push(window.blobs.get(this.href).arrayBuffer()
            .then((b) => ({ name, bytes: window.packed(new Uint8Array(b)) })));
        };
      });
    }
    const downloads = (page) => page.evaluate(() => Promise.all(window.downloads));

    async function centre(page, selector) {
      return page.evaluate((s) => {
        const r = document.querySelector(s).getBoundingClientRect();
        return { x: r.left + r.width / 2, y: r.top + r.height / 2 };
      }, selector);
    }

    test('shows the title page, the animation and the closing page as the program does', async () => {
      const want = capture(folder, ['--seed', String(seed), '--frames', '400'], ['title', '300', 'final']);
      const { page, context, problems } = await open(`?seed=${seed}`);
      await waitPhase(page, 'title');
      assert.equal(await frameOf(page), 0);
      let shot = await screenshot(page);
      assertShows(shot.data, shot.width, want.title, shot);
      // What a screen reader says of the picture: the page it shows, in words.
      assert.match(await label(page), /^The title page: THREE DIMENSIONAL GRAPHIC ANIMATION DEMO\. by Quorvane Software\. [A-Z][a-z-]+ objects? in flight - any key brings (them|it) to rest\. Press any key to begin\.$/);
      if (!firefox) {
        const node = await page.accessibility.snapshot({ root: await page.$('#screen') });
        assert.equal(node.name, await label(page));
      }

      // The canvas as it is when frame 300 is shown, taken in the same turn.
      await page.evaluate(() => {
        window.demo3d.onphase = (phase, frame) => {
          if (frame !== 300 || window.frame300) return;
          const c = document.getElementById('screen');
          window.frame300 = window.packed(c.getContext('2d').getImageData(0, 0, c.width, c.height).data);
        };
      });
      await page.keyboard.press(' ');
      await waitPhase(page, 'animation');
      const rate = await page.evaluate(async () => {
        const [f0, t0] = [window.demo3d.frame, performance.now()];
        await new Promise((r) => setTimeout(r, 2000));
        return ((window.demo3d.frame - f0) * 1000) / (performance.now() - t0);
      });
      assert.ok(rate > 30 && rate <= 41, `${rate.toFixed(1)} frames a second, not about 40`);
      await page.waitForFunction(() => window.frame300 !== undefined, { timeout: 30000 });
      assertShows(unpacked(await page.evaluate(() => window.frame300)), 640, want['300']);

      assert.equal(await label(page), 'The animation: wireframe crosses and cubes flying over a star field.');

      await page.keyboard.press('x');
      await waitPhase(page, 'closing');
      assert.match(await label(page), /^The closing page: MARKETING ANNOUNCEMENT\. The routines used in this program perform accurate calculations in three dimensions and produce .* can be obtained by sending \$12\.95 to\. Quorvane Software\. 1417 Lantern Hill Road\. Marrowby, OH 45099\.$/);
      shot = await screenshot(page);
      assertShows(shot.data, shot.width, want.final, shot);
      await page.keyboard.press('Enter');
      await waitPhase(page, 'done');
      assert.deepEqual(problems, []);
      assert.deepEqual(await page.evaluate(() => window.violations), [], 'the page broke its own policy');
      await context.close();
    });

    // A whole number of device pixels to each pixel, on whole device pixels,
    // where that fills most of the room; else the room filled, every row and
    // column of the letters kept. The box is where it will be before the
    // first paint. Phones are Pixel 5, iPhone 13, Galaxy S9+ and iPad Mini.
    const windows = [
      { width: 1400, height: 1100, deviceScaleFactor: 1, scale: 2 },
      { width: 1280, height: 900, deviceScaleFactor: 1, scale: 'fill' },
      { width: 1440, height: 900, deviceScaleFactor: 1.5, scale: 'fill' },
      { width: 1600, height: 1250, deviceScaleFactor: 1.5, scale: 3 },
      { ...phone, scale: 'fill' },
      { width: 844, height: 390, deviceScaleFactor: 3, isMobile: true, hasTouch: true, scale: 2 },
      { width: 393, height: 851, deviceScaleFactor: 2.75, isMobile: true, hasTouch: true, scale: 'fill' },
      { width: 851, height: 393, deviceScaleFactor: 2.75, isMobile: true, hasTouch: true, scale: 2 },
      { width: 320, height: 658, deviceScaleFactor: 4.5, isMobile: true, hasTouch: true, scale: 2 },
      { width: 658, height: 320, deviceScaleFactor: 4.5, isMobile: true, hasTouch: true, scale: 'fill' },
      { width: 768, height: 1024, deviceScaleFactor: 2, isMobile: true, hasTouch: true, scale: 2 },
      { width: 1024, height: 768, deviceScaleFactor: 2, isMobile: true, hasTouch: true, scale: 3 },
      { width: 600, height: 420, deviceScaleFactor: 1, scale: 'fill' },
    ];
    // Where the picture is, and that it is whole pixels or fills its room.
    async function assertPlaced(page, scale) {
      const shot = await screenshot(page);
      if (scale === 'fill') {
        const room = await page.evaluate(() => {
          const s = document.getElementById('stage').getBoundingClientRect();
          return { width: s.width * devicePixelRatio, height: s.height * devicePixelRatio };
        });
        const [across, down] = [640 * shot.scale, 480 * shot.scale];
        assert.ok(across <= room.width + 0.5 && down <= room.height + 0.5, 'the picture does not fit its room');
        assert.ok(Math.abs(across - room.width) < 1 || Math.abs(down - room.height) < 1,
          `${across.toFixed(1)}x${down.toFixed(1)} in a room of ${room.width.toFixed(1)}x${room.height.toFixed(1)}`);
        if (shot.scale >= 1) {
          assertLegible(shot.data, shot.width, title, shot);
        } else {
          // Smaller than 1:1 a row cannot keep a device row of its own: it is
          // mixed with its neighbours (tones between the palette's colours),
          // not dropped (the palette's colours only).
          const tones = new Set();
          for (let y = Math.ceil(shot.top); y < Math.floor(shot.top + down); ++y) {
            for (let x = Math.ceil(shot.left); x < Math.floor(shot.left + across); ++x) {
              tones.add(shot.data.readUInt32BE((y * shot.width + x) * 4));
            }
          }
          assert.ok(tones.size > 64, `${tones.size} colours: scaled down by dropping rows`);
        }
      } else {
        assert.equal(shot.scale, scale);
        // Firefox reports the box in its own units (1/60 of a CSS pixel): the
        // pixels tell where it is.
        for (const at of [shot.left, shot.top]) assert.ok(Math.abs(at - Math.round(at)) < 0.05, `placed at ${at}`);
        assertShows(shot.data, shot.width, title, { left: Math.round(shot.left), top: Math.round(shot.top), scale });
      }
    }
    for (const { scale, ...viewport } of windows) {
      const size = `${viewport.width}x${viewport.height} at ${viewport.deviceScaleFactor}`;
      const shown = scale === 'fill' ? 'fills its room legibly' : `shows each pixel as ${scale} device pixels`;
      test(`${size} ${shown}, the box still from the start`, async () => {
        const { page, context } = await open(`?seed=${seed}`, { viewport });
        await waitPhase(page, 'title');
        await assertPlaced(page, scale);
        assert.deepEqual(await page.evaluate(() => window.boxes.size), 1, 'the picture moved or grew');
        if (!firefox) {
          const shift = await page.evaluate(() => new Promise((resolve) => {
            new PerformanceObserver((list) => resolve(list.getEntries().reduce((sum, e) => sum + e.value, 0)))
              .observe({ type: 'layout-shift', buffered: true });
            setTimeout(() => resolve(0), 500);
          }));
          assert.equal(shift, 0, 'layout shift');
        }
        await context.close();
      });
    }

    test('turned while it runs, a phone shows the picture for its new shape', async () => {
      const landscape = { width: 844, height: 390, deviceScaleFactor: 3, isMobile: true, hasTouch: true };
      const tablet = { width: 1440, height: 900, deviceScaleFactor: 1.5 };
      const { page, context } = await open(`?seed=${seed}`, { viewport: phone });
      await waitPhase(page, 'title');
      for (const [viewport, scale] of [[landscape, 2], [phone, 'fill'], [tablet, 'fill'], [desk, 2]]) {
        await page.setViewport(viewport);
        await page.waitForFunction((s) => (s === 'fill' ? window.demo3d.smooth : window.demo3d.scale === s), {}, scale);
        await pause(200);
        await assertPlaced(page, scale);
      }
      await context.close();
    });

    test('640x350 is drawn as the program draws it, shown at 4:3', async () => {
      const want = capture(folder, ['--seed', String(seed), '--ega'], ['title']);
      const { page, context } = await open(`?seed=${seed}&ega=1`);
      await waitPhase(page, 'title');
      const shown = await canvasPixels(page);
      assert.equal(shown.data.length, 640 * 350 * 4);
      assertShows(shown.data, shown.width, want.title);
      const shape = await page.evaluate(() => {
        const box = document.getElementById('screen').getBoundingClientRect();
        return box.width / box.height;
      });
      assert.ok(Math.abs(shape - 4 / 3) < 0.01, `shown at ${shape}`);
      assert.equal(await page.evaluate(() => window.boxes.size), 1, 'the picture moved or grew');
      await context.close();
    });

    // Only a key pressed on the page, or a tap or click on the picture, is a key.
    const focusSave = (page) => page.focus('#save');
    const inputs = [
      { what: 'a letter', key: true, act: (page) => page.keyboard.press('x') },
      { what: 'Escape', key: true, act: (page) => page.keyboard.press('Escape') },
      { what: 'Enter', key: true, act: (page) => page.keyboard.press('Enter') },
      { what: 'a letter while the button has the focus', key: true,
        act: async (page) => { await focusSave(page); await page.keyboard.press('x'); } },
      { what: 'a click on the picture', key: true,
        act: async (page) => { const c = await centre(page, '#screen'); await page.mouse.click(c.x, c.y); } },
      { what: 'ArrowDown', key: true, act: (page) => page.keyboard.press('ArrowDown') },
      { what: 'Tab, which moves the focus', key: false, act: (page) => page.keyboard.press('Tab') },
      { what: 'F11, F12, PageDown and Insert, the browser\'s keys', key: false,
        act: async (page) => { for (const k of ['F11', 'F12', 'PageDown', 'Insert']) await page.keyboard.press(k); } },
      { what: 'Shift alone', key: false, act: (page) => page.keyboard.press('Shift') },
      { what: 'Enter on the focused "Save screen" button', key: false, saves: true,
        act: async (page) => { await focusSave(page); await page.keyboard.press('Enter'); } },
      { what: 'Space on the focused "Save screen" button', key: false, saves: true,
        act: async (page) => { await focusSave(page); await page.keyboard.press(' '); } },
      { what: 'a click on "Save screen"', key: false, saves: true, act: (page) => page.click('#save') },
      { what: 'a click beside the picture', key: false, act: (page) => page.mouse.click(10, 600) },
      { what: 'a right click on the picture', key: false,
        act: async (page) => { const c = await centre(page, '#screen'); await page.mouse.click(c.x, c.y, { button: 'right' }); } },
      { what: 'a drag across the picture', key: false,
        act: async (page) => {
          const c = await centre(page, '#screen');
          await page.mouse.move(c.x, c.y);
          await page.mouse.down();
          await page.mouse.move(c.x + 120, c.y + 40, { steps: 5 });
          await page.mouse.up();
        } },
      { what: 'a tap on the picture, on a phone', key: true, viewport: phone,
        act: async (page) => { const c = await centre(page, '#screen'); await page.touchscreen.tap(c.x, c.y); } },
      { what: 'a swipe across the picture, on a phone', key: false, viewport: phone,
        act: async (page) => {
          const c = await centre(page, '#screen');
          await page.touchscreen.touchStart(c.x - 60, c.y);
          for (let dx = -40; dx <= 60; dx += 20) await page.touchscreen.touchMove(c.x + dx, c.y);
          await page.touchscreen.touchEnd();
        } },
    ];
    for (const { what, key, saves = false, act, viewport } of inputs) {
      test(`${what} ${key ? 'is' : 'is not'} a key${saves ? ', and saves the screen' : ''}`, async () => {
        const { page, context } = await open(`?seed=${seed}`, { viewport });
        await waitPhase(page, 'title');
        await catchDownloads(page);
        await act(page);
        if (key) await waitPhase(page, 'animation', 5000);
        else await pause(400);
        assert.equal(await phaseOf(page), key ? 'animation' : 'title');
        const saved = await downloads(page);
        assert.deepEqual(saved.map((d) => d.name), saves ? ['demo3d-title.png'] : []);
        if (saves) assert.ok(unpacked(saved[0].bytes).equals(title), 'the saved PNG differs from the capture');
        await context.close();
      });
    }

    // In a frame of a long page: the keys the demo takes do not scroll it.
    test('in a frame, Space and ArrowDown are keys and do not scroll the page around it', async () => {
      const context = await browser.createBrowserContext();
      const page = await context.newPage();
      await page.setViewport({ width: 900, height: 700, deviceScaleFactor: 1 });
      await page.setContent(`<body style="margin:0"><iframe src="${server.address}?seed=${seed}" width="700" ` +
        'height="560" style="border:0"></iframe><div style="height:4000px"></div></body>');
      const frame = await (await page.waitForSelector('iframe')).contentFrame();
      await frame.waitForFunction(() => window.demo3d?.phase === 'title', { timeout: 30000 });
      await frame.click('h1');
      for (const [key, next] of [[' ', 'animation'], ['ArrowDown', 'closing']]) {
        await page.keyboard.press(key);
        await frame.waitForFunction((p) => window.demo3d.phase === p, { timeout: 5000 }, next);
        await pause(200);
        assert.equal(await page.evaluate(() => window.scrollY), 0, `${key} scrolled the page around the frame`);
      }
      await context.close();
    });

    test('a tap on the picture goes from page to page, on a phone', async () => {
      const { page, context } = await open(`?seed=${seed}`, { viewport: phone });
      await waitPhase(page, 'title');
      for (const next of ['animation', 'closing', 'done']) {
        const c = await centre(page, '#screen');
        await page.touchscreen.tap(c.x, c.y);
        await waitPhase(page, next, 5000);
      }
      await context.close();
    });

    // Started without the switches that keep background tabs running.
    test('a hidden tab rests, and shown again goes on at its pace without catching up', async () => {
      const { page, context } = await open(`?seed=${seed}`);
      await waitPhase(page, 'title');
      await page.keyboard.press(' ');
      await waitPhase(page, 'animation');
      const other = await context.newPage();
      await other.bringToFront();
      await page.waitForFunction(() => document.hidden);
      const hidden = await frameOf(page);
      await pause(2500);
      assert.ok((await frameOf(page)) - hidden <= 1, `${(await frameOf(page)) - hidden} frames while hidden`);
      await page.bringToFront();
      await page.waitForFunction(() => !document.hidden);
      const shown = await frameOf(page);
      await pause(1000);
      // About 40 frames for the second it ran, none owed for the time it was hidden.
      const frames = (await frameOf(page)) - shown;
      assert.ok(frames >= 20 && frames <= 46, `${frames} frames in the second after it was shown`);
      assert.equal(await phaseOf(page), 'animation');
      await context.close();
    });

    // A busy main thread holds timers back too.
    test('after its timers were held back it goes on at its pace, it does not race to catch up', async () => {
      const { page, context } = await open(`?seed=${seed}`);
      await waitPhase(page, 'title');
      await page.keyboard.press(' ');
      await waitPhase(page, 'animation');
      const held = await page.evaluate(() => {
        const frame = window.demo3d.frame;
        for (const end = performance.now() + 1500; performance.now() < end;);
        return frame;
      });
      await pause(1000);
      const frames = (await frameOf(page)) - held;
      assert.ok(frames >= 20 && frames <= 46, `${frames} frames in the second after the pause`);
      await context.close();
    });

    test('?record=1 offers the run as the GIF --record writes', async () => {
      const file = join(folder, 'native.gif');
      capture(folder, ['--seed', String(seed), '--frames', '200', '--record', file], []);
      const { page, context } = await open(`?seed=${seed}&record=1&frames=200`);
      await waitPhase(page, 'title');
      await page.keyboard.press('a');
      await waitPhase(page, 'closing');
      await page.keyboard.press('a');
      await waitPhase(page, 'done');
      await page.waitForSelector('#recording', { visible: true });
      const gif = await page.evaluate(() => {
        const link = document.getElementById('recording');
        return window.blobs.get(link.href).arrayBuffer().then((b) => [link.download, window.packed(new Uint8Array(b))]);
      });
      assert.equal(gif[0], 'demo3d.gif');
      assert.ok(withoutDelays(unpacked(gif[1])).equals(withoutDelays(readFileSync(file))), 'the GIF differs from --record\'s');
      await context.close();
    });

    // What a visitor reads when the page cannot run, in the page's terms.
    const refusals = [
      { query: '?seed=70000', says: "?seed= takes a whole number from 0 to 65535, not '70000'" },
      { query: '?seed=abc', says: "?seed= takes a whole number from 0 to 65535, not 'abc'" },
      { query: '?seed=-1', says: "?seed= takes a whole number from 0 to 65535, not '-1'" },
      { query: '?seed=', says: '?seed= takes a whole number from 0 to 65535' },
      { query: '?frames=0', says: "?frames= takes a whole number from 1 to 1000000000, not '0'" },
      { query: '?frames=2.5&ega=yes', says: "?frames= takes a whole number from 1 to 1000000000, not '2.5'\n" +
        "?ega= takes 0 or 1, not 'yes'" },
      { query: '?seed=1&seed=2', says: '?seed= is given more than once' },
    ];
    for (const { query, says } of refusals) {
      test(`${query} says so plainly`, async () => {
        const { page, context } = await open(query);
        await page.waitForFunction(() => window.demo3d.phase === 'error');
        assert.equal(await page.$eval('#message', (m) => m.innerText), says);
        assert.ok(await page.$eval('#message', (m) => m.checkVisibility()));
        await context.close();
      });
    }

    test('unknown parameters are left alone', async () => {
      const { page, context } = await open(`?seed=${seed}&utm_source=mail`);
      await waitPhase(page, 'title');
      await context.close();
    });

    // A copy of the site with its program file broken, on a server of its own.
    const breakages = [
      { what: 'a damaged program file', says: /^The demo's program \(demo3d\.[0-9a-f]{12}\.wasm\) is damaged: /,
        harm: (file) => truncateSync(file, 5000) },
      { what: 'a missing program file', says: /^The demo's program \(demo3d\.[0-9a-f]{12}\.wasm\) could not be fetched: the server answered 404/,
        harm: (file) => rmSync(file) },
    ];
    for (const { what, says, harm } of breakages) {
      test(`${what} is told plainly`, async () => {
        const copy = join(folder, what.replaceAll(' ', '-'));
        cpSync(site, copy, { recursive: true });
        for (const file of readdirSync(copy).filter((f) => /\.wasm(\.gz|\.br)?$/.test(f))) {
          if (file.endsWith('.wasm')) harm(join(copy, file));
          else rmSync(join(copy, file));
        }
        const broken = await serve(copy);
        try {
          const { page, context } = await open(`?seed=${seed}`, { address: broken.address });
          await page.waitForFunction(() => window.demo3d.phase === 'error');
          const text = await page.$eval('#message', (m) => m.innerText);
          assert.match(text, says);
          assert.doesNotMatch(text, /ASSERTIONS|Aborted/);
          await context.close();
        } finally {
          await broken.stop();
        }
      });
    }

    // Hosts that serve the program's script wrongly or forbid what the page needs.
    const hosts = [
      { what: 'a missing program script', change: (name) => !/^demo3d\..*\.js$/.test(name),
        says: /^The demo's program \(demo3d\.[0-9a-f]{12}\.js\) could not be loaded: the server answered 404/ },
      { what: 'a program script sent as text', says: /^The demo's program \(demo3d\.[0-9a-f]{12}\.js\) could not be loaded: the server sent it as text\/plain, not as JavaScript/,
        change: (name, headers) => { if (name.endsWith('.js')) headers['Content-Type'] = 'text/plain'; } },
      { what: 'a Content-Security-Policy without \'wasm-unsafe-eval\'', withoutWasm: true,
        says: /^This server's Content-Security-Policy does not let the page run WebAssembly.*'wasm-unsafe-eval'/ },
    ];
    for (const { what, change, says, withoutWasm } of hosts) {
      test(`${what} is told plainly`, async () => {
        let policy = (await fetch(server.address)).headers.get('content-security-policy');
        if (withoutWasm) policy = policy.replace(" 'wasm-unsafe-eval'", '');
        const bad = await host(site, (name, headers) => {
          if (name === 'index.html') headers['Content-Security-Policy'] = policy;
          return change?.(name, headers);
        });
        try {
          const { page, context } = await open(`?seed=${seed}`, { address: bad.address });
          await page.waitForFunction(() => window.demo3d.phase === 'error', { timeout: 15000 });
          assert.match(await page.$eval('#message', (m) => m.innerText), says);
          await context.close();
        } finally {
          await bad.stop();
        }
      });
    }

    test('a browser without WebAssembly exceptions is told so, and nothing is fetched', async () => {
      const context = await browser.createBrowserContext();
      const page = await context.newPage();
      const fetched = [];
      page.on('request', (r) => fetched.push(r.url()));
      await page.evaluateOnNewDocument(() => {
        WebAssembly.validate = () => false;
      });
      await page.goto(server.address);
      await page.waitForFunction(() => window.demo3d.phase === 'error');
      assert.match(await page.$eval('#message', (m) => m.innerText), /too old for the demo: it needs WebAssembly exceptions/);
      assert.deepEqual(fetched.filter((u) => u.endsWith('.wasm')), []);
      await context.close();
    });

    test('opened from a file, it says that it must be served, and how', async () => {
      const { page, context } = await open('', { address: `file://${site}/index.html` });
      await page.waitForFunction(() => window.demo3d.phase === 'error');
      const text = await page.$eval('#message', (m) => m.innerText);
      assert.match(text, /has to come from a web server/);
      assert.match(text, /python3 -m http\.server/);
      await context.close();
    });

    test('without JavaScript, it says that it needs it', { skip: firefox && 'BiDi cannot turn scripts off yet' }, async () => {
      const context = await browser.createBrowserContext();
      const page = await context.newPage();
      await page.setJavaScriptEnabled(false);
      await page.goto(server.address);
      assert.match(await page.$eval('#stage', (s) => s.innerText), /demo3d runs in JavaScript, which is turned off/);
      assert.equal(await page.$eval('#screen', (c) => c.checkVisibility()), false);
      await context.close();
    });

    test('after one visit it runs offline', async () => {
      const own = await serve();
      const { page, context } = await open(`?seed=${seed}`, { address: own.address });
      try {
        await waitPhase(page, 'title');
        await page.evaluate(() => navigator.serviceWorker.ready);
      } finally {
        await own.stop();
      }
      await page.goto(`${own.address}?seed=${seed}&frames=5`);
      await waitPhase(page, 'title');
      assert.ok(await page.evaluate(() => navigator.serviceWorker.controller !== null));
      assertShows((await canvasPixels(page)).data, 640, title);
      await page.keyboard.press(' ');
      await waitPhase(page, 'closing');
      await context.close();
    });

    // The site served is replaced by another build twice (the page and its
    // worker changed, as a new build changes them) while a visitor comes back.
    test('a new build is shown at the next load, or after one reload it offers, two builds in a row', async () => {
      const live = join(folder, 'live');
      const build = (n) => siteBuild(live, n);
      const shows = (page) => page.evaluate(() => [document.documentElement.dataset.build ?? '0', window.demo3d.phase,
        document.getElementById('hint').textContent]);
      build(0);
      const own = await serve(live);
      try {
        const { page, context } = await open(`?seed=${seed}`, { address: own.address });
        await waitPhase(page, 'title');
        await page.evaluate(() => navigator.serviceWorker.ready);
        for (const n of ['1', '2']) {
          build(Number(n));
          await page.reload();
          await page.waitForFunction((b) => (document.documentElement.dataset.build === b && window.demo3d.phase === 'title') ||
            /^A new version is ready: reload the page to see it\. /.test(document.getElementById('hint').textContent),
          { timeout: 30000 }, n);
          if ((await shows(page))[0] !== n) {
            await page.reload();
            await waitPhase(page, 'title');
          }
          const [shown, phase, hint] = await shows(page);
          assert.deepEqual([shown, phase], [n, 'title'], `build ${n}: ${hint}`);
          assert.equal(hint, 'Press any key or tap the picture to start.');
        }
        await context.close();
      } finally {
        await own.stop();
      }
    });

    test('it can be installed: a manifest with its icons', async () => {
      // Installing is for a profile of one's own, not a private context.
      const page = await browser.newPage();
      await page.evaluateOnNewDocument(packing);
      await page.goto(`${server.address}?seed=${seed}`);
      await waitPhase(page, 'title');
      await page.evaluate(() => navigator.serviceWorker.ready);
      const manifest = await page.evaluate(async () => {
        const link = document.querySelector('link[rel=manifest]');
        const m = await (await fetch(link.href)).json();
        const icons = await Promise.all(m.icons.map(async (i) => ({
          sizes: i.sizes, type: i.type, purpose: i.purpose, bytes: window.packed(new Uint8Array(await (await fetch(new URL(i.src, link.href))).arrayBuffer())),
        })));
        return { ...m, icons };
      });
      assert.equal(manifest.name, 'demo3d');
      assert.ok(manifest.icons.some((i) => i.sizes === '512x512') && manifest.icons.some((i) => i.sizes === '192x192'));
      for (const icon of manifest.icons) {
        const png = PNG.sync.read(unpacked(icon.bytes));
        assert.equal(`${png.width}x${png.height}`, icon.sizes);
        if (icon.purpose !== 'maskable') continue;
        // A maskable icon's picture keeps inside the middle circle of 80%,
        // which every shape a phone cuts leaves whole.
        const r = 0.4 * png.width;
        for (let y = 0; y < png.height; ++y) {
          for (let x = 0; x < png.width; ++x) {
            const i = (y * png.width + x) * 4;
            const lit = png.data[i] + png.data[i + 1] + png.data[i + 2] > 0;
            if (lit) assert.ok(Math.hypot(x + 0.5 - png.width / 2, y + 0.5 - png.height / 2) <= r, `lit at ${x}, ${y}`);
          }
        }
      }
      assert.ok(manifest.icons.some((i) => i.purpose === 'maskable'), 'no maskable icon');
      if (!firefox) {
        const cdp = await page.createCDPSession();
        assert.deepEqual((await cdp.send('Page.getAppManifest')).errors, []);
        assert.deepEqual((await cdp.send('Page.getInstallabilityErrors')).installabilityErrors, []);
      }
      await page.close();
    });
  });
}
