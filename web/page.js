// The page's side of demo3d: URL parameters become the program's options, the
// indexed screen is drawn into the canvas through the palette, key presses and
// taps on the picture become keys, and window.demo3d says what is on the screen.
(function () {
  'use strict';

  const canvas = document.getElementById('screen');
  const stage = document.getElementById('stage');
  const hint = document.getElementById('hint');
  const saveButton = document.getElementById('save');
  const recordingLink = document.getElementById('recording');
  const message = document.getElementById('message');
  // Desynchronized: Chromium then draws it without copying the whole canvas for
  // its compositor after every change, most of the page's main-thread time.
  const context = canvas.getContext('2d', { alpha: false, desynchronized: true });

  const state = (window.demo3d = { phase: 'loading', frame: 0, message: '', scale: 1 });
  const hints = {
    loading: 'Loading…',
    title: 'Press any key or tap the picture to start.',
    animation: 'Any key or a tap on the picture stops it.',
    closing: 'Any key or a tap on the picture to leave.',
    done: 'The end. Reload the page to see it again.',
    error: 'The demo could not run.',
  };
  const recordPath = '/demo3d.gif';

  // Setting the text lays the page out again: only when it says something new.
  let hintShown = '';
  // A new build is ready (watchForUpdates), or being loaded.
  let newVersion = false;
  let reloading = false;
  function say(text) {
    if (newVersion) text = `A new version is ready: reload the page to see it. ${text}`;
    if (text === hintShown) return;
    hintShown = text;
    hint.textContent = text;
  }
  say(hints.loading);

  // URL parameters are the page's options, checked here in the page's own terms.
  // Others (a link shared with tracking added) are left alone.
  function argumentsFrom(params) {
    const args = [];
    const problems = [];
    let record = false;
    let ega = false;
    const seen = new Set();
    const whole = (name, value, low, high) => {
      if (/^[0-9]+$/.test(value) && Number(value) >= low && Number(value) <= high) return true;
      problems.push(`?${name}= takes a whole number from ${low} to ${high}` + (value === '' ? '' : `, not '${value}'`));
      return false;
    };
    const flag = (name, value) => {
      if (value === '1') return true;
      if (value !== '0') problems.push(`?${name}= takes 0 or 1, not '${value}'`);
      return false;
    };
    for (const [name, value] of params) {
      if (!['seed', 'frames', 'ega', 'record'].includes(name)) continue;
      if (seen.has(name)) {
        problems.push(`?${name}= is given more than once`);
        continue;
      }
      seen.add(name);
      if (name === 'seed' && whole(name, value, 0, 65535)) args.push('--seed', value);
      else if (name === 'frames' && whole(name, value, 1, 1000000000)) args.push('--frames', value);
      else if (name === 'ega') ega = flag(name, value);
      else if (name === 'record') record = flag(name, value);
    }
    if (ega) args.push('--ega');
    if (record) args.push('--record', recordPath);
    return { args, problems, record, ega };
  }

  // The program's screen (its last pixels kept here, as indexes), and how many
  // canvas pixels each way each of its pixels is drawn as.
  let screenWidth = 640;
  let screenHeight = 480;
  let indexed = null;
  let blow = 1;

  // Crisp pixels where they fill the room: every screen pixel covers the same
  // whole number of device pixels each way, on whole device pixels, the
  // largest that fits. Where that would leave much of the room empty (a phone
  // in portrait, a small frame) the picture fills it instead, drawn with whole
  // pixels as far as they go and smoothed for the rest, so no row or column is
  // lost and a one-pixel line stays one. Always the 4:3 shape, so 640x350 is
  // stretched as a monitor did. Placed from the window's corner and sized by a
  // transform: layout rounds lengths and places boxes in its own units (1/64
  // of a CSS pixel in Chromium), which miss whole device pixels at most ratios,
  // and the picture would be a column short or a row blurred.
  function layout() {
    const ratio = window.devicePixelRatio || 1;
    const box = stage.getBoundingClientRect();
    const width = screenWidth;
    const height = (width * 3) / 4;
    const fit = Math.min((box.width * ratio) / width, (box.height * ratio) / height);
    const whole = Math.floor(fit);
    const crisp = whole >= 1 && whole / fit >= 0.8;
    const scale = crisp ? whole : fit;
    const across = width * scale;
    const down = height * scale;
    let left = box.left * ratio + (box.width * ratio - across) / 2;
    let top = box.top * ratio + (box.height * ratio - down) / 2;
    if (crisp) {
      left = Math.round(left);
      top = Math.round(top);
    }
    canvas.style.imageRendering = crisp ? 'pixelated' : 'auto';
    const k = crisp ? 1 : Math.max(1, whole);
    if (k !== blow) {
      blow = k;
      repaint();
    }
    canvas.style.transform = `translate(${left / ratio}px, ${top / ratio}px) ` +
      `scale(${across / ratio / canvas.width}, ${down / ratio / canvas.height})`;
    state.scale = scale;
    state.smooth = !crisp;
  }
  // A window moved to another screen may change only its device pixel ratio.
  function watchRatio() {
    matchMedia(`(resolution: ${window.devicePixelRatio || 1}dppx)`).addEventListener('change', () => {
      layout();
      watchRatio();
    }, { once: true });
  }

  let colours = new Uint32Array(16);
  let image = null;
  let out = null;

  // ImageData bytes are R, G, B, A: as a little-endian word that is 0xAABBGGRR.
  function palette(rgb) {
    colours = Uint32Array.from(rgb, (c) => 0xff000000 | ((c & 0xff) << 16) | (c & 0xff00) | ((c >> 16) & 0xff));
  }

  // Only what changed since the last call is converted and sent to the canvas:
  // `rows` holds y, x0, x1 of each changed row's span, `parts` x, y, width,
  // height of the rectangles around them.
  function show(pixels, width, height, rows, parts) {
    if (!indexed || width !== screenWidth || height !== screenHeight) {
      indexed = new Uint8Array(width * height);
      if (width !== screenWidth || height !== screenHeight) {
        screenWidth = width;
        screenHeight = height;
        layout();
      }
    }
    for (let r = 0; r < rows.length; r += 3) {
      const start = rows[r] * width;
      indexed.set(pixels.subarray(start + rows[r + 1], start + rows[r + 2]), start + rows[r + 1]);
    }
    paint(rows, parts);
  }

  function paint(rows, parts) {
    const k = blow;
    const width = screenWidth * k;
    const height = screenHeight * k;
    if (!image || image.width !== width || image.height !== height) {
      if (canvas.width !== width || canvas.height !== height) {
        canvas.width = width;
        canvas.height = height;
      }
      image = context.createImageData(width, height);
      out = new Uint32Array(image.data.buffer);
    }
    for (let r = 0; r < rows.length; r += 3) {
      const y = rows[r];
      const from = y * screenWidth;
      if (k === 1) {
        for (let x = rows[r + 1]; x < rows[r + 2]; ++x) out[from + x] = colours[indexed[from + x] & 15];
        continue;
      }
      const line = y * k * width;
      for (let x = rows[r + 1]; x < rows[r + 2]; ++x) out.fill(colours[indexed[from + x] & 15], line + x * k, line + x * k + k);
      for (let i = 1; i < k; ++i) {
        out.copyWithin(line + i * width + rows[r + 1] * k, line + rows[r + 1] * k, line + rows[r + 2] * k);
      }
    }
    for (let p = 0; p < parts.length; p += 4) {
      context.putImageData(image, 0, 0, parts[p] * k, parts[p + 1] * k, parts[p + 2] * k, parts[p + 3] * k);
    }
  }

  // All of it again, at the canvas's new size.
  function repaint() {
    const width = screenWidth * blow;
    const height = screenHeight * blow;
    if (canvas.width !== width || canvas.height !== height) {
      canvas.width = width;
      canvas.height = height;
    }
    if (!indexed) return;
    const rows = [];
    for (let y = 0; y < screenHeight; ++y) rows.push(y, 0, screenWidth);
    paint(rows, [0, 0, screenWidth, screenHeight]);
  }

  // Keys and taps, oldest first, until the program reads them.
  const keys = [];
  // Taps while the page loads are not meant for the title page.
  let listening = false;
  // The keys a person presses to use the page; the rest (F keys, media keys,
  // modifiers alone, Tab, Insert...) are the browser's or the system's.
  const named = { Enter: 13, Escape: 27, ArrowUp: 0, ArrowDown: 0, ArrowLeft: 0, ArrowRight: 0 };

  function press(code) {
    if (!listening) return;
    keys.push(code);
    if (pending?.untilKey) resume();
  }
  // Enter or Space on a button or link works that; a key with Ctrl, Alt or
  // Meta is a shortcut. A key the demo takes does nothing else: Space and the
  // arrows do not scroll a page that holds this one in a frame.
  window.addEventListener('keydown', (e) => {
    if (e.isComposing || !listening) return;
    if ((e.ctrlKey || e.metaKey || e.altKey) && !e.getModifierState('AltGraph')) return;
    if ((e.key === 'Enter' || e.key === ' ') && e.target instanceof Element && e.target.closest('button, a')) return;
    const printable = [...e.key].length === 1;
    if (!printable && !Object.hasOwn(named, e.key)) return;
    e.preventDefault();
    if (!e.repeat) press(printable ? e.key.charCodeAt(0) & 0xff : named[e.key]);
  });
  // A tap or click on the picture is a key; a swipe or a drag is not.
  let touch = null;
  canvas.addEventListener('pointerdown', (e) => {
    touch = e.isPrimary && e.button === 0 ? { id: e.pointerId, x: e.clientX, y: e.clientY } : null;
  });
  canvas.addEventListener('pointerup', (e) => {
    if (touch && e.pointerId === touch.id && Math.hypot(e.clientX - touch.x, e.clientY - touch.y) <= 10) press(32);
    touch = null;
  });
  canvas.addEventListener('pointercancel', () => {
    touch = null;
  });

  function takeKey() {
    return keys.length ? keys.shift() : -1;
  }

  // The program's turns, from the page's own loop: the next one at its time, or
  // when a key comes, and never while the page is hidden. Shown again, it goes
  // on from there: time hidden is not owed. Timers take whole milliseconds: the
  // nearest one is taken, and a turn within half of one is due.
  let pending = null;
  let turns = 0;
  const channel = new MessageChannel();
  channel.port1.onmessage = (e) => {
    if (pending?.turn === e.data) resume();
  };

  function after(ms, untilKey, then) {
    pending = { at: performance.now() + ms, untilKey, then, timer: 0, turn: ++turns };
    arm();
  }
  function arm() {
    if (!pending || document.hidden) return;
    if (pending.untilKey) {
      if (keys.length) resume();
      return;
    }
    const left = pending.at - performance.now();
    // Now, through a message: a timeout of 0 from a timeout is held to 4 ms.
    if (left > 0.5) pending.timer = setTimeout(resume, Math.round(left));
    else channel.port2.postMessage(pending.turn);
  }
  function resume() {
    if (!pending || document.hidden) return;
    if (!pending.untilKey && pending.at - performance.now() > 0.5) return arm();
    if (pending.untilKey && !keys.length) return;
    const { then, timer } = pending;
    clearTimeout(timer);
    pending = null;
    then();
  }
  document.addEventListener('visibilitychange', () => {
    if (!pending) return;
    clearTimeout(pending.timer);
    arm();
  });

  // The phase's name, read again only when its address changes.
  let phaseAt = 0;
  let phaseName = '';
  function turn() {
    let wait;
    try {
      wait = Module._demo3dTurn();
    } catch (e) {
      return fail(`The demo stopped on an internal error (${e.message || e}). Reload the page to run it again.`);
    }
    const at = Module._demo3dPhase();
    if (at !== phaseAt) {
      phaseAt = at;
      phaseName = Module.UTF8ToString(at);
    }
    phase(phaseName, Module._demo3dFrame());
    if (wait === -2) return finish(Module._demo3dStatus());
    after(wait, wait === -1, turn);
  }

  // The canvas's text alternative: which page it shows, and the words on it.
  const pageNames = {
    loading: 'The demo, loading',
    title: 'The title page',
    animation: 'The animation: wireframe crosses and cubes flying over a star field',
    closing: 'The closing page',
    done: 'The closing page',
    error: 'The demo, stopped',
  };
  // Lines of one colour make one block, a line that goes on a sentence (it
  // starts in lower case, or follows a lone "by") joins the one before.
  let words = '';
  function texts(lines) {
    const blocks = [];
    let last = null;
    for (const line of lines.split('\n')) {
      const text = line.slice(1).replace(/\s+/g, ' ').trim();
      if (!text) continue;
      if (last && last.colour === line[0] && (/^[a-z]/.test(text) || /^[a-z]+$/.test(last.text))) {
        last.text += ` ${text}`;
      } else {
        blocks.push((last = { colour: line[0], text }));
      }
    }
    words = blocks.reduce((all, b) => (all ? `${all}${/[.!?:]$/.test(all) ? ' ' : '. '}${b.text}` : b.text), '');
    describe();
  }
  function describe() {
    const name = pageNames[state.phase] ?? pageNames.loading;
    const said = words ? `${name}: ${words}` : name;
    const label = /[.!?]$/.test(said) ? said : `${said}.`;
    if (canvas.getAttribute('aria-label') !== label) canvas.setAttribute('aria-label', label);
  }

  function phase(name, frame) {
    state.frame = frame;
    if (name !== state.phase) {
      state.phase = name;
      say(hints[name] ?? '');
      describe();
    }
    if (typeof state.onphase === 'function') state.onphase(name, frame);
  }

  // A new build, found by the service worker once it has all its files. Found
  // before the title page is shown, the page loads again as the new build;
  // later, the hint says that a reload shows it. Either way the new worker
  // takes over at once: this page has all of its own files already.
  function watchForUpdates(registration) {
    const watch = (worker) => {
      if (!worker) return;
      if (worker.state === 'installed') return updated(worker);
      worker.addEventListener('statechange', () => {
        if (worker.state === 'installed') updated(worker);
      });
    };
    watch(registration.waiting);
    watch(registration.installing);
    registration.addEventListener('updatefound', () => watch(registration.installing));
    registration.update().catch(() => {});
  }
  function updated(worker) {
    // The first visit's worker is no update.
    if (!navigator.serviceWorker.controller || newVersion || reloading) return;
    if (state.phase === 'loading') {
      reloading = true;
      worker.addEventListener('statechange', () => {
        if (worker.state === 'activated') location.reload();
      });
    } else {
      newVersion = true;
      hintShown = null;
      say(hints[state.phase] ?? '');
    }
    worker.postMessage('take over');
  }

  // The first thing that goes wrong is the one the page says.
  function fail(text) {
    if (state.phase === 'error' || reloading) return;
    state.message = text;
    state.phase = 'error';
    say(hints.error);
    describe();
    message.textContent = text;
    message.hidden = false;
    saveButton.disabled = true;
    listening = false;
  }

  function finish(status) {
    if (status !== 0) return fail(errors.join('\n') || `The demo ended with status ${status}.`);
    listening = false;
    if (state.phase !== 'done') phase('done', state.frame);
    if (run.record) {
      offer(recordingLink, files.get(recordPath), 'image/gif', 'demo3d.gif');
      recordingLink.hidden = false;
    }
  }

  function offer(link, bytes, type, name) {
    if (link.href.startsWith('blob:')) URL.revokeObjectURL(link.href);
    link.href = URL.createObjectURL(new Blob([bytes], { type }));
    link.download = name;
  }

  // The screen as the same palette PNG a capture writes, made by the program.
  function saveScreen() {
    // Between two turns: the screen is the one shown.
    const path = '/screen.png';
    if (!Module._demo3dSaveScreen()) {
      say('The screen could not be saved.');
      return;
    }
    const bytes = files.get(path);
    files.delete(path);
    const a = document.createElement('a');
    offer(a, bytes, 'image/png', state.frame && state.phase === 'animation' ? `demo3d-${state.frame}.png`
      : `demo3d-${state.phase}.png`);
    a.click();
    setTimeout(() => URL.revokeObjectURL(a.href), 60000);
  }
  saveButton.addEventListener('click', saveScreen);

  // The program's code, fetched and compiled here so that a failure is told
  // in words a visitor can act on.
  async function instantiate(imports) {
    const name = document.getElementById('program').dataset.wasm;
    const reload = 'Reload the page to try again.';
    let response;
    try {
      response = await fetch(name);
    } catch {
      throw new Error(`The demo's program (${name}) could not be fetched: the server did not answer. ${reload}`);
    }
    if (!response.ok) {
      throw new Error(`The demo's program (${name}) could not be fetched: the server answered ` +
        `${response.status} ${response.statusText}`.trim() + `. ${reload}`);
    }
    try {
      try {
        return await WebAssembly.instantiateStreaming(response.clone(), imports);
      } catch (e) {
        // A host that sends the file with another type: compile it from its bytes.
        if (e instanceof WebAssembly.CompileError || e instanceof WebAssembly.LinkError) throw e;
        return await WebAssembly.instantiate(await response.arrayBuffer(), imports);
      }
    } catch (e) {
      // The report of a violation may come a task after the error.
      await new Promise((resolve) => setTimeout(resolve));
      if (blockedByPolicy(e)) throw new Error(wasmPolicy);
      if (e instanceof WebAssembly.CompileError || e instanceof WebAssembly.LinkError) {
        throw new Error(`The demo's program (${name}) is damaged: the copy on this server is incomplete or ` +
          `not the one this page was built with. ${reload}`);
      }
      throw new Error(`The demo's program (${name}) could not start: ${e.message || e}. ${reload}`);
    }
  }

  // What the page's Content-Security-Policy refused, as the browser reports it.
  const refused = [];
  document.addEventListener('securitypolicyviolation', (e) => refused.push(e));
  const blockedByPolicy = (e) => /Content.Security.Policy|\bCSP\b|unsafe-eval/i.test(e?.message ?? '') ||
    refused.some((v) => /^(wasm-)?eval$/.test(v.blockedURI));
  const wasmPolicy = "This server's Content-Security-Policy does not let the page run WebAssembly, so the " +
    "demo's program cannot start: the policy's script-src needs 'wasm-unsafe-eval'.";

  // The program's script that did not come (a wrong name, a wrong type): said
  // once the page has loaded, instead of "Loading…" for ever.
  let programRan = false;
  let programChecked = false;
  function programMissing() {
    if (programRan || programChecked || state.phase === 'error') return;
    programChecked = true;
    const script = document.getElementById('program');
    const name = script.getAttribute('src');
    const reload = 'Reload the page to try again.';
    if (refused.some((v) => v.blockedURI === script.src)) {
      return fail(`This server's Content-Security-Policy blocked the demo's program (${name}): ` +
        "the policy's script-src needs 'self'.");
    }
    fetch(script.src, { method: 'HEAD', cache: 'no-store' }).then((r) => {
      const type = (r.headers.get('Content-Type') ?? '').split(';')[0].trim();
      if (!r.ok) {
        fail(`The demo's program (${name}) could not be loaded: the server answered ` +
          `${r.status} ${r.statusText}`.trim() + `. ${reload}`);
      } else if (!/^(text|application)\/(x-)?javascript$/i.test(type)) {
        fail(`The demo's program (${name}) could not be loaded: the server sent it as ` +
          `${type || 'a file of no type'}, not as JavaScript. ${reload}`);
      } else {
        fail(`The demo's program (${name}) did not run: the copy on this server may be incomplete. ${reload}`);
      }
    }, () => fail(`The demo's program (${name}) could not be fetched: the server did not answer. ${reload}`));
  }
  window.addEventListener('error', (e) => {
    if (e.target instanceof HTMLScriptElement && e.target.id === 'program') programMissing();
  }, true);
  window.addEventListener('load', programMissing);

  // The smallest module with an exception tag: the program's code has them.
  const exceptionTag = new Uint8Array([0, 0x61, 0x73, 0x6d, 1, 0, 0, 0, 1, 4, 1, 0x60, 0, 0, 13, 3, 1, 0, 0]);

  const run = argumentsFrom(new URLSearchParams(location.search));
  const errors = [];
  // What the program wrote (it has no file system here), by name, as Blobs.
  const files = new Map();
  // Files being written, by the program's number for each: their pieces
  // gathered into Blobs a few at a time, which the browser may keep out of
  // memory, as the program's memory stays the same however long it records.
  const writing = new Map();
  function filePiece(id, bytes) {
    let file = writing.get(id);
    if (!file) writing.set(id, (file = { blobs: [], pieces: [], size: 0 }));
    file.pieces.push(bytes);
    file.size += bytes.length;
    if (file.size >= 1 << 20) {
      file.blobs.push(new Blob(file.pieces));
      file.pieces = [];
      file.size = 0;
    }
  }
  function fileDone(id, name) {
    const file = writing.get(id) ?? { blobs: [], pieces: [] };
    writing.delete(id);
    files.set(name, new Blob([...file.blobs, ...file.pieces]));
  }

  if (run.ega) canvas.height = screenHeight = 350;
  layout();
  new ResizeObserver(layout).observe(stage);
  watchRatio();

  window.Module = {
    page: { show, palette, takeKey, texts, file: (name, bytes) => files.set(name, new Blob([bytes])), filePiece, fileDone,
      fileDropped: (id) => writing.delete(id) },
    print: (line) => console.log(line),
    printErr: (line) => {
      errors.push(line);
      console.warn(line);
    },
    instantiateWasm(imports, ready) {
      programRan = true;
      if (state.phase !== 'error') instantiate(imports).then((r) => ready(r.instance, r.module), (e) => fail(e.message));
      return {};
    },
    onRuntimeInitialized() {
      if (state.phase === 'error' || reloading) return;
      const status = Module.callMain(run.args);
      if (status !== 0) return finish(status);
      saveButton.disabled = false;
      listening = true;
      turn();
    },
    onAbort(what) {
      fail(`The demo stopped on an internal error${what ? ` (${String(what).replace(/\. Build with.*/, '')})` : ''}. ` +
        'Reload the page to run it again.');
    },
  };

  if (location.protocol === 'file:') {
    fail('This page has to come from a web server: browsers do not run its program from a file.\n' +
      'In this folder, run  python3 -m http.server 8080  and open http://127.0.0.1:8080/ ' +
      '(in the source tree: scripts/serve-web.sh).');
  } else if (typeof WebAssembly !== 'object') {
    fail('This browser cannot run WebAssembly, which the demo needs.');
  } else if (!WebAssembly.validate(exceptionTag)) {
    fail('This browser is too old for the demo: it needs WebAssembly exceptions ' +
      '(Chrome or Edge 95, Firefox 100, Safari 15.2 or later).');
  } else if (run.problems.length) {
    fail(run.problems.join('\n'));
  } else if ('serviceWorker' in navigator) {
    // Kept for offline visits and a place on a home screen.
    navigator.serviceWorker.register('sw.js').then(watchForUpdates, () => {});
  }
})();
