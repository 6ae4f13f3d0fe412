// The page's side of demo3d: URL parameters become the program's options, the
// indexed screen is drawn into the canvas through the palette, keys and taps
// become keys, and window.demo3d says what is on the screen.
(function () {
  'use strict';

  const canvas = document.getElementById('screen');
  const stage = document.getElementById('stage');
  const hint = document.getElementById('hint');
  const saveButton = document.getElementById('save');
  const recordingLink = document.getElementById('recording');
  const message = document.getElementById('message');
  const context = canvas.getContext('2d', { alpha: false });

  const state = (window.demo3d = { phase: 'loading', frame: 0, message: '', scale: 1 });
  const hints = {
    title: 'Press any key or tap the picture to start.',
    animation: 'Any key or a tap stops it.',
    closing: 'Any key or a tap to leave.',
    done: 'The end. Reload the page to see it again.',
  };
  const recordPath = '/demo3d.gif';

  // URL parameters as the options of the same name; what the program makes of
  // the values (a bad seed, a bad frame count) it says itself.
  function argumentsFrom(params) {
    const args = [];
    const problems = [];
    let record = false;
    const flag = (name, value) => {
      if (value === '1') return true;
      if (value !== '0') problems.push(`?${name}= must be 0 or 1, not '${value}'`);
      return false;
    };
    for (const [name, value] of params) {
      if (name === 'seed' || name === 'frames') args.push('--' + name, value);
      else if (name === 'ega' && flag(name, value)) args.push('--ega');
      else if (name === 'record' && flag(name, value)) record = true;
    }
    if (record) args.push('--record', recordPath);
    return { args, problems, record };
  }

  // Crisp pixels: a whole number of device pixels per screen pixel where that
  // fills most of the room (a phone's small window would get a thumbnail), and
  // always the 4:3 shape, so 640x350 is stretched as a monitor did.
  function layout() {
    const box = stage.getBoundingClientRect();
    const ratio = window.devicePixelRatio || 1;
    const width = canvas.width;
    const shownHeight = (width * 3) / 4;
    const fit = Math.min((box.width * ratio) / width, (box.height * ratio) / shownHeight);
    const scale = Math.floor(fit) >= 0.75 * fit ? Math.floor(fit) : fit;
    canvas.style.width = (width * scale) / ratio + 'px';
    canvas.style.height = (shownHeight * scale) / ratio + 'px';
    state.scale = scale / ratio;
  }
  new ResizeObserver(layout).observe(stage);
  window.addEventListener('resize', layout);

  let colours = new Uint32Array(16);
  let image = null;

  // ImageData bytes are R, G, B, A: as a little-endian word that is 0xAABBGGRR.
  function palette(rgb) {
    colours = Uint32Array.from(rgb, (c) => 0xff000000 | ((c & 0xff) << 16) | (c & 0xff00) | ((c >> 16) & 0xff));
  }

  function show(pixels, width, height) {
    if (!image || image.width !== width || image.height !== height) {
      canvas.width = width;
      canvas.height = height;
      image = context.createImageData(width, height);
      layout();
    }
    const out = new Uint32Array(image.data.buffer);
    for (let i = 0; i < pixels.length; ++i) out[i] = colours[pixels[i] & 15];
    context.putImageData(image, 0, 0);
  }

  // Keys and taps, oldest first, until the program reads them.
  const keys = [];
  let wake = null;
  // Taps while the page loads are not meant for the title page.
  let listening = false;
  const notKeys = new Set(['Shift', 'Control', 'Alt', 'AltGraph', 'Meta', 'OS', 'Super', 'Hyper', 'Fn',
    'CapsLock', 'NumLock', 'ScrollLock', 'Dead', 'Unidentified', 'Process']);

  function press(code) {
    if (!listening) return;
    keys.push(code);
    if (wake) {
      const w = wake;
      wake = null;
      w();
    }
  }
  window.addEventListener('keydown', (e) => {
    if (e.repeat || e.isComposing || notKeys.has(e.key)) return;
    press(e.key.length === 1 ? e.key.charCodeAt(0) & 0xff : e.key === 'Enter' ? 13 : e.key === 'Escape' ? 27 : 0);
  });
  document.addEventListener('pointerdown', (e) => {
    if (!e.isPrimary || e.target.closest('button, a')) return;
    press(32);
  });

  function takeKey() {
    return keys.length ? keys.shift() : -1;
  }

  // The last fraction of a millisecond goes through a message, which the
  // browser does not hold back the way it holds nested timeouts (4 ms).
  const channel = new MessageChannel();
  const turns = [];
  channel.port1.onmessage = () => turns.shift()();
  function nextTurn(resolve) {
    turns.push(resolve);
    channel.port2.postMessage(0);
  }

  function sleep(ms, untilKey) {
    return new Promise((resolve) => {
      if (untilKey) {
        if (keys.length) resolve();
        else wake = resolve;
      } else if (ms >= 1) {
        setTimeout(resolve, Math.floor(ms));
      } else {
        nextTurn(resolve);
      }
    });
  }

  function phase(name, frame) {
    state.phase = name;
    state.frame = frame;
    if (hints[name]) hint.textContent = hints[name];
    if (typeof state.onphase === 'function') state.onphase(name, frame);
  }

  function fail(text) {
    state.message = text;
    state.phase = 'error';
    hint.textContent = 'The demo could not run.';
    message.textContent = text;
    message.hidden = false;
    saveButton.disabled = true;
  }

  function finish(status) {
    if (status !== 0) return fail(errors.join('\n') || `demo3d ended with status ${status}`);
    if (state.phase !== 'done') phase('done', state.frame);
    if (run.record) {
      Module._demo3dHandFiles();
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
    // A direct call: the program sleeps meanwhile, and this one never does.
    const path = '/screen.png';
    if (!Module._demo3dSaveScreen()) {
      hint.textContent = 'The screen could not be saved.';
      return;
    }
    Module._demo3dHandFiles();
    const bytes = files.get(path);
    files.delete(path);
    const a = document.createElement('a');
    offer(a, bytes, 'image/png', state.frame && state.phase === 'animation' ? `demo3d-${state.frame}.png`
      : `demo3d-${state.phase}.png`);
    a.click();
    setTimeout(() => URL.revokeObjectURL(a.href), 60000);
  }
  saveButton.addEventListener('click', saveScreen);

  const run = argumentsFrom(new URLSearchParams(location.search));
  const errors = [];
  // What the program wrote (it has no file system here), by name.
  const files = new Map();

  window.Module = {
    page: { show, palette, phase, takeKey, sleep, file: (name, bytes) => files.set(name, bytes) },
    print: (line) => console.log(line),
    printErr: (line) => {
      errors.push(line);
      console.warn(line);
    },
    onRuntimeInitialized() {
      if (run.problems.length) return fail(run.problems.join('\n'));
      saveButton.disabled = false;
      listening = true;
      Module.mainStatus(Module.callMain(run.args)).then(finish, (e) => fail('The demo stopped: ' + e));
    },
    onAbort(what) {
      fail('The demo stopped: ' + (errors.join('\n') || what || 'an internal error'));
    },
  };
  if (typeof WebAssembly !== 'object') fail('This browser cannot run WebAssembly, which the demo needs.');
})();
