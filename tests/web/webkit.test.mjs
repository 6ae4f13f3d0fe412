// The page in WebKit, the engine of every browser on an iPhone: Debian's
// WebKitWebDriver driving its MiniBrowser in an Xvfb of its own, over classic
// WebDriver (selenium-webdriver). The same checks as in the other browsers:
// pixels, keys, taps, the words and offline.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { existsSync, mkdtempSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { PNG } from 'pngjs';
import { Builder, Key, Origin } from 'selenium-webdriver';
import Input from 'selenium-webdriver/lib/input.js';
import { assertLegible, assertShows, capture, host, pause, serve, site, siteBuild } from './support.mjs';

const driverPath = '/usr/bin/WebKitWebDriver';
const libraries = '/usr/lib/x86_64-linux-gnu';
const miniBrowser = existsSync(libraries) &&
  readdirSync(libraries).filter((d) => d.startsWith('webkit2gtk-')).map((d) => join(libraries, d, 'MiniBrowser'))
    .find((f) => existsSync(f));
const skip = !existsSync(driverPath) ? `${driverPath} is not installed (webkit2gtk-driver)`
  : !miniBrowser ? 'no MiniBrowser' : !existsSync('/usr/bin/Xvfb') ? 'Xvfb is not installed' : false;
const seed = 4660;

// A program of ours in the background, ended with the tests.
function start(command, args, env = process.env) {
  const child = spawn(command, args, { env, stdio: ['ignore', 'pipe', 'pipe'] });
  let said = '';
  child.stdout.on('data', (c) => (said += c));
  child.stderr.on('data', (c) => (said += c));
  return {
    child,
    said: () => said,
    stop: () => new Promise((resolve) => {
      if (child.exitCode !== null || child.signalCode !== null) return resolve();
      child.once('exit', resolve);
      child.kill();
    }),
  };
}

const freePort = () => new Promise((resolve) => {
  const s = createServer().listen(0, '127.0.0.1', () => {
    const { port } = s.address();
    s.close(() => resolve(port));
  });
});

describe('the page in webkit', { skip }, () => {
  let xvfb;
  let webdriver;
  let driver;
  let server;
  let folder;
  let title;

  before(async () => {
    folder = mkdtempSync(join(tmpdir(), 'demo3d-web-webkit-'));
    title = capture(folder, ['--seed', String(seed)], ['title']).title;
    server = await serve();
    // Xvfb says its display's number on the descriptor it is given.
    xvfb = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', '1920x1400x24', '-nolisten', 'tcp'],
      { stdio: ['ignore', 'ignore', 'ignore', 'pipe'] });
    const display = await new Promise((resolve, reject) => {
      xvfb.stdio[3].on('data', (d) => resolve(`:${String(d).trim()}`));
      xvfb.on('exit', () => reject(new Error('Xvfb ended')));
    });
    const port = await freePort();
    webdriver = start(driverPath, [`--port=${port}`], { ...process.env, DISPLAY: display });
    const url = `http://127.0.0.1:${port}`;
    for (let i = 0; i < 100 && !webdriver.said().includes('listening'); ++i) await pause(100);
    driver = await new Builder().usingServer(url).withCapabilities({
      browserName: 'MiniBrowser',
      'webkitgtk:browserOptions': { binary: miniBrowser, args: ['--automation'] },
    }).build();
  });

  after(async () => {
    await driver?.quit().catch(() => {});
    await webdriver?.stop();
    xvfb?.kill();
    await server?.stop();
    rmSync(folder, { recursive: true, force: true });
  });

  // Asked while the page may still be loading (in a frame, before its script).
  const state = () => driver.executeScript(() => [window.demo3d?.phase, window.demo3d?.message]);
  async function waitPhase(phase, timeout = 30000) {
    await driver.wait(async () => ['error', phase].includes((await state())[0]), timeout, `no ${phase}`);
    assert.deepEqual(await state(), [phase, '']);
  }
  const phaseOf = async () => (await state())[0];
  const text = (selector) => driver.executeScript((s) => document.querySelector(s).innerText, selector);

  // The page's inner size, whatever the window's frame takes.
  async function resize(width, height) {
    const window = driver.manage().window();
    await driver.wait(async () => {
      const [w, h] = await driver.executeScript(() => [innerWidth, innerHeight]);
      if (w === width && h === height) return true;
      const rect = await window.getRect();
      await window.setRect({ width: rect.width + width - w, height: rect.height + height - h });
      await pause(100);
      return false;
    }, 10000, 'the window did not take its size');
  }

  async function open(query, address = server.address) {
    await driver.get(address + query);
  }

  async function screenshot() {
    const shot = PNG.sync.read(Buffer.from(await driver.takeScreenshot(), 'base64'));
    const at = await driver.executeScript(() => {
      const r = document.getElementById('screen').getBoundingClientRect();
      return { left: r.left * devicePixelRatio, top: r.top * devicePixelRatio, scale: window.demo3d.scale };
    });
    return { ...shot, ...at };
  }

  const press = (key) => driver.actions().sendKeys(key).perform();
  async function centre() {
    return driver.executeScript(() => {
      const r = document.getElementById('screen').getBoundingClientRect();
      return { x: Math.round(r.left + r.width / 2), y: Math.round(r.top + r.height / 2) };
    });
  }

  test('shows the title page and the closing page as the program does, at its pace, with their words', async () => {
    const want = capture(folder, ['--seed', String(seed), '--frames', '400'], ['title', 'final']);
    await resize(1400, 1100);
    await open(`?seed=${seed}`);
    await waitPhase('title');
    let shot = await screenshot();
    assert.equal(shot.scale, 2);
    assertShows(shot.data, shot.width, want.title, shot);
    assert.match(await driver.executeScript(() => document.getElementById('screen').getAttribute('aria-label')),
      /^The title page: THREE DIMENSIONAL GRAPHIC ANIMATION DEMO\. by Quorvane Software\. /);
    await press(' ');
    await waitPhase('animation');
    const rate = await driver.executeAsyncScript((done) => {
      const [f0, t0] = [window.demo3d.frame, performance.now()];
      setTimeout(() => done(((window.demo3d.frame - f0) * 1000) / (performance.now() - t0)), 2000);
    });
    assert.ok(rate > 30 && rate <= 41, `${rate.toFixed(1)} frames a second, not about 40`);
    await press('x');
    await waitPhase('closing');
    shot = await screenshot();
    assertShows(shot.data, shot.width, want.final, shot);
    await press(Key.ENTER);
    await waitPhase('done');
  });

  test('a window where whole pixels would leave much empty is filled, legibly', async () => {
    await resize(1280, 900);
    await open(`?seed=${seed}`);
    await waitPhase('title');
    const shot = await screenshot();
    assert.ok(shot.scale > 1.7 && shot.scale < 1.9, `${shot.scale} device pixels a pixel`);
    assertLegible(shot.data, shot.width, title, shot);
  });

  // Only keys a person presses to use the page, and taps on the picture.
  const inputs = [
    { what: 'F11, F12 and PageDown', key: false, act: () => driver.actions().sendKeys(Key.F11, Key.F12, Key.PAGE_DOWN).perform() },
    { what: 'Tab', key: false, act: () => press(Key.TAB) },
    { what: 'ArrowDown', key: true, act: () => press(Key.ARROW_DOWN) },
    { what: 'a letter', key: true, act: () => press('q') },
    { what: 'a click on the picture', key: true,
      act: async () => {
        const c = await centre();
        await driver.actions().move({ ...c, origin: Origin.VIEWPORT }).click().perform();
      } },
    { what: 'a tap on the picture', key: true,
      act: async () => {
        const c = await centre();
        const finger = new Input.Pointer('finger', Input.Pointer.Type.TOUCH);
        await driver.actions().insert(finger, finger.move({ ...c, origin: Origin.VIEWPORT }), finger.press(),
          finger.release()).perform();
      } },
    { what: 'a click beside the picture', key: false,
      act: () => driver.actions().move({ x: 10, y: 500, origin: Origin.VIEWPORT }).click().perform() },
  ];
  for (const { what, key, act } of inputs) {
    test(`${what} ${key ? 'is' : 'is not'} a key`, async () => {
      await resize(1400, 1100);
      await open(`?seed=${seed}`);
      await waitPhase('title');
      await act();
      if (key) await waitPhase('animation', 5000);
      else await pause(400);
      assert.equal(await phaseOf(), key ? 'animation' : 'title');
    });
  }

  test('in a frame, Space and ArrowDown are keys and do not scroll the page around it', async () => {
    await resize(900, 700);
    // A page of another site that frames this one.
    writeFileSync(join(folder, 'frame.html'), '<!doctype html><body style="margin:0">' +
      `<iframe src="${server.address}?seed=${seed}" width="700" height="560" style="border:0"></iframe>` +
      '<div style="height:4000px"></div></body>');
    const around = await host(folder, () => {});
    await driver.get(`${around.address}frame.html`);
    // Into the frame once its page is there, not its first empty document.
    await driver.wait(async () => {
      await driver.switchTo().defaultContent();
      await driver.switchTo().frame(0);
      return (await driver.executeScript(() => window.demo3d?.phase)) === 'title';
    }, 30000, 'the frame shows no title page');
    await waitPhase('title');
    await driver.findElement({ css: 'h1' }).click();
    for (const [key, next] of [[' ', 'animation'], [Key.ARROW_DOWN, 'closing']]) {
      await press(key);
      await waitPhase(next, 5000);
      await pause(200);
      await driver.switchTo().defaultContent();
      assert.equal(await driver.executeScript(() => window.scrollY), 0, 'the page around the frame scrolled');
      await driver.switchTo().frame(0);
    }
    await driver.switchTo().defaultContent();
    await around.stop();
  });

  test('what cannot run is said plainly: a bad parameter, a missing script, a policy without WebAssembly', async () => {
    await open('?seed=70000');
    await driver.wait(async () => (await phaseOf()) === 'error', 10000);
    assert.equal(await text('#message'), "?seed= takes a whole number from 0 to 65535, not '70000'");
    const policy = (await fetch(server.address)).headers.get('content-security-policy');
    const hosts = [
      [(name) => !name.endsWith('.js'), /could not be loaded: the server answered 404/],
      [(name, headers) => {
        if (name === 'index.html') headers['Content-Security-Policy'] = policy.replace(" 'wasm-unsafe-eval'", '');
      }, /Content-Security-Policy does not let the page run WebAssembly/],
    ];
    for (const [change, says] of hosts) {
      const bad = await host(site, change);
      try {
        await open(`?seed=${seed}`, bad.address);
        await driver.wait(async () => (await phaseOf()) === 'error', 15000);
        assert.match(await text('#message'), says);
      } finally {
        await bad.stop();
      }
    }
  });

  test('a new build is shown at the next load, or after one reload it offers', async () => {
    const live = join(folder, 'live');
    const build = (n) => siteBuild(live, n);
    const shows = () => driver.executeScript(() => [document.documentElement.dataset.build ?? '0', window.demo3d?.phase,
      document.getElementById('hint')?.textContent]);
    build(0);
    const own = await serve(live);
    try {
      await open(`?seed=${seed}`, own.address);
      await waitPhase('title');
      await driver.executeAsyncScript((done) => navigator.serviceWorker.ready.then(() => done()));
      for (const n of ['1', '2']) {
        build(Number(n));
        await driver.navigate().refresh();
        await driver.wait(async () => {
          const [b, phase, hint] = await shows();
          return (b === n && phase === 'title') || /^A new version is ready: reload the page to see it\. /.test(hint ?? '');
        }, 30000, `build ${n} neither shown nor offered`);
        if ((await shows())[0] !== n) {
          await driver.navigate().refresh();
          await waitPhase('title');
        }
        assert.deepEqual((await shows()).slice(0, 2), [n, 'title']);
      }
    } finally {
      await own.stop();
    }
  });

  test('after one visit it runs offline', async () => {
    const own = await serve();
    try {
      await open(`?seed=${seed}`, own.address);
      await waitPhase('title');
      await driver.executeAsyncScript((done) => navigator.serviceWorker.ready.then(() => done()));
    } finally {
      await own.stop();
    }
    await open(`?seed=${seed}&frames=5`, own.address);
    await waitPhase('title');
    assert.ok(await driver.executeScript(() => navigator.serviceWorker.controller !== null));
    await press(' ');
    await waitPhase('closing');
  });
});
