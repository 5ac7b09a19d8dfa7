// Browser tests of the simulations: Debian's chromium, headless, driven
// by playwright-core. Each screen test types a key script into a program's
// page and compares the canvas pixels with the snapshot the headless
// machine writes for the same script. Further tests: settings surviving a
// reload and a closed page, the page editor round trip, the pages opened
// from disk, the site offline, the reasons a page gives when it cannot
// start, touch, the picture's size (scaling.mjs), the program's buttons
// (buttons.mjs), the prepared experiments and shared links (lessons.mjs);
// the main checks once more in Firefox (firefox.mjs).
//
// With --benchmark, it measures instead (no pass or fail): bytes served and
// as a single file, time to the first screen (also with the CPU slowed
// down four times), CPU while a program waits for a key.
//
// Usage: node tests/run.mjs SITE_DIR NATIVE_BUILD_DIR [--benchmark]
import {spawnSync} from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';

import {chromium} from 'playwright-core';

import {buttonTests} from './buttons.mjs';
import {firefoxTests} from './firefox.mjs';
import {lessonTests} from './lessons.mjs';
import {scalingTests} from './scaling.mjs';

const benchmark = process.argv.includes('--benchmark');
const [siteDir, nativeBuild] = process.argv.slice(2).filter((arg) => !arg.startsWith('--'))
    .map((arg) => path.resolve(arg));
if (!siteDir || !nativeBuild) {
  console.error('usage: node tests/run.mjs SITE_DIR NATIVE_BUILD_DIR');
  process.exit(2);
}
const chromiumPath = process.env.SIM_CHROMIUM || '/usr/bin/chromium';
// The programs of the list (programs/list.txt), "[name]" at the start of
// each block.
const programs = fs.readFileSync(new URL('../../programs/list.txt', import.meta.url), 'utf8')
    .split(/\r?\n/).map((line) => /^\[(.+)\]$/.exec(line)).filter(Boolean).map((match) => match[1]);
const kSeed = 1;
const kStepTimeoutMs = 20000;

// --- the headless machine ------------------------------------------------------

// Runs a program headless in a fresh directory holding the driver files
// and the files the page brings along (as the page's working directory
// does) and returns that directory.
function runHeadless(program, script, dir = null) {
  if (!dir) {
    dir = fs.mkdtempSync(path.join(os.tmpdir(), `sim-${program}-`));
    for (const from of [path.join(nativeBuild, 'bgi'), path.join(nativeBuild, 'web-initial', program)]) {
      if (!fs.existsSync(from)) continue;
      for (const name of fs.readdirSync(from)) {
        fs.copyFileSync(path.join(from, name), path.join(dir, name));
      }
    }
  }
  const result = spawnSync(path.join(nativeBuild, program, program), [], {
    cwd: dir,
    env: {...process.env, SIM_DISPLAY: 'headless', SIM_KEYS: script, SIM_SEED: String(kSeed)},
    encoding: 'utf8',
  });
  if (result.status !== 124 && result.status !== 0) {
    throw new Error(`${program} headless ended with ${result.status}: ${result.error || result.stderr}`);
  }
  return dir;
}

// A PNG of 8-bit RGB or RGBA pixels (what the machine writes, or a
// screenshot's bytes) as RGBA.
function decodePng(file) {
  const data = Buffer.isBuffer(file) ? file : fs.readFileSync(file);
  let pos = 8;
  let width = 0, height = 0, channels = 0, colourType = 0, palette = null;
  const idat = [];
  while (pos < data.length) {
    const length = data.readUInt32BE(pos);
    const type = data.toString('latin1', pos + 4, pos + 8);
    const body = data.subarray(pos + 8, pos + 8 + length);
    if (type === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      colourType = body[9];
      if (body[8] !== 8 || body[12] !== 0 || ![2, 3, 6].includes(colourType)) {
        throw new Error(`${file}: unsupported PNG layout`);
      }
      channels = {2: 3, 3: 1, 6: 4}[colourType];
    } else if (type === 'PLTE') {
      palette = body;
    } else if (type === 'IDAT') {
      idat.push(body);
    }
    pos += 12 + length;
  }
  const raw = zlib.inflateSync(Buffer.concat(idat));
  const stride = width * channels;
  const out = Buffer.alloc(width * height * 4);
  let previous = Buffer.alloc(stride);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)];
    const line = Buffer.from(raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1)));
    for (let i = 0; i < stride; ++i) {
      const a = i >= channels ? line[i - channels] : 0;
      const b = previous[i];
      const c = i >= channels ? previous[i - channels] : 0;
      let predictor = 0;
      if (filter === 1) predictor = a;
      else if (filter === 2) predictor = b;
      else if (filter === 3) predictor = (a + b) >> 1;
      else if (filter === 4) {
        const p = a + b - c;
        const pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
        predictor = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      }
      line[i] = (line[i] + predictor) & 0xff;
    }
    for (let x = 0; x < width; ++x) {
      const o = (y * width + x) * 4;
      if (colourType === 3) {
        palette.copy(out, o, line[x] * 3, line[x] * 3 + 3);
      } else {
        line.copy(out, o, x * channels, x * channels + 3);
      }
      out[o + 3] = 255;
    }
    previous = line;
  }
  return {width, height, pixels: out};
}

// --- the site ------------------------------------------------------------------

const kTypes = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.css': 'text/css',
  '.wasm': 'application/wasm', '.data': 'application/octet-stream',
  '.webmanifest': 'application/manifest+json', '.png': 'image/png',
};
// Serves the site; names in `hidden` answer 404 (a file missing).
function serve(root, hidden = []) {
  const server = http.createServer((request, response) => {
    const name = decodeURIComponent(new URL(request.url, 'http://x').pathname).replace(/^\/+/, '');
    const file = path.join(root, name || 'index.html');
    if (!file.startsWith(path.resolve(root)) || !fs.existsSync(file) || hidden.includes(name)) {
      response.writeHead(404);
      response.end();
      return;
    }
    response.writeHead(200, {'Content-Type': kTypes[path.extname(file)] || 'application/octet-stream'});
    response.end(fs.readFileSync(file));
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

// --- keys ----------------------------------------------------------------------

const kKeyNames = {
  Esc: 'Escape', Enter: 'Enter', Tab: 'Tab', Backspace: 'Backspace', Space: ' ',
  Up: 'ArrowUp', Down: 'ArrowDown', Left: 'ArrowLeft', Right: 'ArrowRight', Home: 'Home',
  End: 'End', PgUp: 'PageUp', PgDn: 'PageDown', Ins: 'Insert', Del: 'Delete',
};

// The key presses of a script (key names and "quoted text" only).
function presses(script) {
  const out = [];
  for (const token of script.match(/"[^"]*"|\S+/g) || []) {
    if (token.startsWith('"')) {
      for (const ch of token.slice(1, -1)) out.push(ch);
    } else if (kKeyNames[token]) {
      out.push(kKeyNames[token]);
    } else if (/^F([1-9]|10)$/.test(token)) {
      out.push(token);
    } else if (/^Alt-[A-Z]$/.test(token)) {
      out.push(`Alt+Key${token[4]}`);
    } else if (/^Ctrl-[A-Z]$/.test(token)) {
      out.push(`Control+Key${token[5]}`);
    } else {
      throw new Error(`unknown token in test script: ${token}`);
    }
  }
  return out;
}

// Waits until the program waits for a key with nothing queued, after
// more than `after` waits.
async function untilWaiting(page, after) {
  await page.waitForFunction((n) => window.sim && window.sim.waiting && window.sim.waitCount > n,
                             after, {timeout: kStepTimeoutMs});
  return page.evaluate(() => window.sim.waitCount);
}

// A key press; characters beyond ASCII (not on the test keyboard) are
// sent as the key events of a German keyboard would send them.
async function press(page, key) {
  if (key.length === 1 && key.charCodeAt(0) > 0x7e) {
    const session = await page.context().newCDPSession(page);
    await session.send('Input.dispatchKeyEvent', {type: 'keyDown', key, text: key, code: 'Semicolon'});
    await session.send('Input.dispatchKeyEvent', {type: 'keyUp', key, code: 'Semicolon'});
    await session.detach();
  } else {
    await page.keyboard.press(key);
  }
}

async function pressEach(page, keys) {
  let count = await untilWaiting(page, 0);
  for (const key of keys) {
    await press(page, key);
    count = await untilWaiting(page, count);
  }
}

// The program's button for a key of a script: a named key, or the
// character a quoted text types.
function buttonFor(token) {
  const character = /^"(.)"$/.exec(token);
  return character ? `#keys button[data-text="${character[1]}"]` : `#keys button[data-key="${token}"]`;
}

// The same through the program's buttons (key names and one-character
// texts of the script).
async function clickEach(page, script) {
  let count = await untilWaiting(page, 0);
  for (const token of script.split(/\s+/)) {
    await page.click(buttonFor(token));
    count = await untilWaiting(page, count);
  }
}

async function canvasPixels(page) {
  return page.evaluate(() => {
    const canvas = document.getElementById('screen');
    const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    return {width: canvas.width, height: canvas.height, pixels: Array.from(data)};
  });
}

function compareWithSnapshot(shown, pngFile) {
  const expected = decodePng(pngFile);
  if (shown.width !== expected.width || shown.height !== expected.height) {
    return `canvas ${shown.width}x${shown.height}, snapshot ${expected.width}x${expected.height}`;
  }
  let differing = 0, first = -1;
  for (let i = 0; i < expected.pixels.length; ++i) {
    if (shown.pixels[i] !== expected.pixels[i]) {
      if (first < 0) first = i;
      ++differing;
    }
  }
  if (!differing) return null;
  const pixel = first >> 2;
  return `${differing} channel values differ, first at x=${pixel % expected.width} ` +
         `y=${Math.floor(pixel / expected.width)}`;
}

// --- the tests -----------------------------------------------------------------

const screenCases = [
  {program: 'oscillo', script: 'Enter "7" Enter Up'},
  {program: 'oscillo', script: '"1" "ö" Backspace'},
  {program: 'franckhertz', script: ''},
  {program: 'franckhertz', script: '"+" "+"'},
  {program: 'waves', script: 'Enter'},
  {program: 'waves', script: 'Enter F1 Space Space'},
  {program: 'chargefield', script: 'Down "120" Enter'},
  {program: 'chargefield', script: 'F10'},
  {program: 'waves', script: 'F1 Space Space', buttons: true},  // the tablet's buttons
  {program: 'waves', script: 'F1 Space Space Esc F4', touch: true},
  {program: 'franckhertz', script: '"+" "+" Space', buttons: true},
];

let passed = 0, failed = 0;
function report(name, error) {
  if (error) {
    ++failed;
    console.log(`FAIL ${name}: ${error}`);
  } else {
    ++passed;
    console.log(`ok   ${name}`);
  }
}

async function freshContext(options = {}) {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'sim-chromium-'));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: chromiumPath,
    headless: true,
    args: ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
           '--disable-background-networking', '--disable-component-update', '--disable-sync'],
    viewport: {width: 1600, height: 1000},
    ...options,
  });
  return {context, profile};
}

// A page of the context, prepared as the headless machine runs: its clock
// starts at 12:00:00 (waves shows the time).
async function openPage(context, url, errors) {
  const page = await context.newPage();
  page.on('pageerror', (error) => errors.push(String(error)));
  await page.clock.setFixedTime(new Date(2026, 0, 5, 12, 0, 0));
  await page.goto(url);
  return page;
}

async function withContext(fn, options = {}) {
  const {context, profile} = await freshContext(options);
  try {
    await fn(context);
  } finally {
    await context.close();
    fs.rmSync(profile, {recursive: true, force: true});
  }
}

async function withPage(base, url, fn, options = {}) {
  await withContext(async (context) => {
    const errors = [];
    const page = await openPage(context, base + url, errors);
    for (const other of context.pages()) {
      if (other !== page) await other.close();
    }
    await page.focus('#screen');
    await fn(page, errors);
  }, options);
}

async function screenTest(base, {program, script, buttons = false, touch = false, label = ''}) {
  const by = touch ? ' by touch' : buttons ? ' by buttons' : '';
  const name = `${program}${label} [${script}]${by} matches the headless snapshot`;
  try {
    const dir = runHeadless(program, script);
    await withPage(base, `/${program}.html?still&mute&seed=${kSeed}`, async (page, errors) => {
      if (touch) {
        await tapEach(page, script);
      } else if (buttons) {
        await clickEach(page, script);
      } else {
        await pressEach(page, presses(script));
      }
      const problem = compareWithSnapshot(await canvasPixels(page), path.join(dir, 'final.png'));
      report(name, problem || (errors.length ? errors.join('; ') : null));
    }, touch ? {hasTouch: true, isMobile: true, viewport: {width: 800, height: 600}} : {});
    fs.rmSync(dir, {recursive: true, force: true});
  } catch (error) {
    report(name, error.message);
  }
}

// The program's buttons by touch (a tablet).
async function tapEach(page, script) {
  let count = await untilWaiting(page, 0);
  for (const token of script.split(/\s+/)) {
    await page.tap(buttonFor(token));
    count = await untilWaiting(page, count);
  }
}

// The settings file written in one visit is read again after a reload.
async function reloadTest(base, label = '') {
  const name = `chargefield keeps its settings across a reload${label}`;
  const first = 'Down "120" Enter Esc';  // a new Y position, then leave (the record is written)
  try {
    const dir = runHeadless('chargefield', first);
    runHeadless('chargefield', '', dir);
    await withPage(base, `/chargefield.html?still&mute&seed=${kSeed}`, async (page, errors) => {
      const keys = presses(first);
      let count = await untilWaiting(page, 0);
      for (const key of keys.slice(0, -1)) {
        await press(page, key);
        count = await untilWaiting(page, count);
      }
      await press(page, keys[keys.length - 1]);
      await page.waitForFunction(() => window.sim.ended !== null && !window.sim.syncPending(),
                                 null, {timeout: kStepTimeoutMs});
      const ended = await page.isVisible('#ended');
      await page.reload();
      await page.focus('#screen');
      await untilWaiting(page, 0);
      const problem = compareWithSnapshot(await canvasPixels(page), path.join(dir, 'final.png'));
      report(name, !ended ? 'the page did not say that the program ended'
                          : problem || (errors.length ? errors.join('; ') : null));
    });
    fs.rmSync(dir, {recursive: true, force: true});
  } catch (error) {
    report(name, error.message);
  }
}

// franckhertz "e": the page editor shows ELK.ini, saves it in code page 437
// with CR LF, the program goes on, and the umlauts come back unchanged.
async function editorTest(base) {
  const name = 'franckhertz page editor round trip (code page 437, umlauts)';
  const line = '; Größe: äöü ÄÖÜ ß';
  const expectedBytes = [0x3b, 0x20, 0x47, 0x72, 0x94, 0xe1, 0x65, 0x3a, 0x20, 0x84, 0x94,
                         0x81, 0x20, 0x8e, 0x99, 0x9a, 0x20, 0xe1, 0x0d, 0x0a];
  try {
    await withPage(base, `/franckhertz.html?still&mute&seed=${kSeed}`, async (page, errors) => {
      let count = await untilWaiting(page, 0);
      await page.keyboard.press('e');
      await page.waitForSelector('#editor:not([hidden])', {timeout: kStepTimeoutMs});
      const original = await page.inputValue('#editor-text');
      if (!original.includes('BGI_Pfad')) throw new Error('the editor does not show ELK.ini');
      await page.fill('#editor-text', original.replace(/\n*$/, '\n') + line + '\n');
      await page.click('#editor-save');
      count = await untilWaiting(page, count);
      const bytes = await page.evaluate(() => Array.from(Module.FS.readFile('ELK.ini')));
      const tail = bytes.slice(bytes.length - expectedBytes.length);
      if (tail.join() !== expectedBytes.join()) {
        throw new Error(`file ends in ${tail.map((b) => b.toString(16)).join(' ')}`);
      }
      // Cancel keeps the file; the text comes back with its umlauts.
      await page.keyboard.press('e');
      await page.waitForSelector('#editor:not([hidden])', {timeout: kStepTimeoutMs});
      const reread = await page.inputValue('#editor-text');
      await page.click('#editor-cancel');
      await untilWaiting(page, count);
      const after = await page.evaluate(() => Array.from(Module.FS.readFile('ELK.ini')));
      if (!reread.includes(line)) throw new Error('the umlaut line did not come back');
      if (after.join() !== bytes.join()) throw new Error('Cancel changed the file');
      report(name, errors.length ? errors.join('; ') : null);
    });
  } catch (error) {
    report(name, error.message);
  }
}

// waves F9 opens its settings file in the page editor too; after Cancel the
// program reads its settings again and waits for the next key.
async function wavesEditorTest(base) {
  const name = 'waves F9 opens wogen.ini in the page editor';
  try {
    await withPage(base, `/waves.html?still&mute&seed=${kSeed}`, async (page, errors) => {
      let count = await untilWaiting(page, 0);
      await page.keyboard.press('Enter');
      count = await untilWaiting(page, count);
      await page.keyboard.press('F9');
      await page.waitForSelector('#editor:not([hidden])', {timeout: kStepTimeoutMs});
      const text = await page.inputValue('#editor-text');
      const fileName = await page.textContent('#editor-name');
      await page.click('#editor-cancel');
      await untilWaiting(page, count);
      report(name, !/BGI-Pfad=/.test(text) ? `the editor shows ${fileName}: ${text.slice(0, 80)}`
                   : errors.length ? errors.join('; ') : null);
    });
  } catch (error) {
    report(name, error.message);
  }
}

// The page's reason when it gives up: shown, in German, with "Neu starten".
async function failureShown(page) {
  await page.waitForSelector('#failed:not([hidden])', {timeout: kStepTimeoutMs});
  const text = await page.textContent('#failed');
  const restart = await page.isVisible('#failed-restart');
  const loading = await page.textContent('#status');
  return {text, restart, loading};
}

// A page that cannot start says why: a file missing, no WebAssembly.
async function failureTests() {
  const cases = [
    {name: 'a page whose wasm is missing says so', hidden: ['oscillo.wasm'],
     expect: /Das Programm kann nicht starten[\s\S]*Die Datei „oscillo\.wasm“ fehlt/},
    {name: 'a page whose script is missing says so', hidden: ['franckhertz.js'], program: 'franckhertz',
     expect: /Die Datei „franckhertz\.js“ fehlt/},
    {name: 'a page whose data file is missing says so', hidden: ['waves.data'], program: 'waves',
     expect: /Die Datei „waves\.data“ fehlt/},
    {name: 'a browser without WebAssembly is told so', hidden: [],
     init: () => { delete window.WebAssembly; }, expect: /kein WebAssembly/},
  ];
  for (const {name, hidden, program = 'oscillo', init, expect} of cases) {
    const server = await serve(siteDir, hidden);
    try {
      await withContext(async (context) => {
        if (init) await context.addInitScript(init);
        const errors = [];
        const page = await openPage(context, `http://127.0.0.1:${server.address().port}/` +
                                    `${program}.html?mute&no-offline`, errors);
        const {text, restart, loading} = await failureShown(page);
        report(name, !expect.test(text) ? `the page says: ${text.trim()}`
                     : !restart ? 'no "Neu starten" button'
                     : /Wird geladen/.test(loading) ? 'the page still says "Wird geladen"' : null);
      });
    } catch (error) {
      report(name, error.message);
    } finally {
      server.close();
    }
  }
}

// A browser that refuses the page its storage: the program starts with its
// defaults, and the page says so once.
async function storageRefusedTest() {
  const name = 'refused storage: the program runs with its defaults and the page says so once';
  try {
    const dir = runHeadless('chargefield', '');
    await withContext(async (context) => {
      await context.addInitScript(() => {
        IDBFactory.prototype.open = function() { throw new DOMException('refused', 'SecurityError'); };
      });
      const errors = [];
      const page = await openPage(context, `file://${siteDir}/offline/chargefield.html?still&mute&seed=${kSeed}`,
                                  errors);
      await page.focus('#screen');
      await untilWaiting(page, 0);
      const problem = compareWithSnapshot(await canvasPixels(page), path.join(dir, 'final.png'));
      // Esc ends the program, which writes its record: the failed write
      // is no failure of the page.
      await page.keyboard.press('Escape');
      await page.waitForFunction(() => window.sim.ended !== null, null, {timeout: kStepTimeoutMs});
      const notes = await page.locator('#storage-note:not([hidden])').count();
      const note = notes ? await page.textContent('#storage-note') : '';
      const failedShown = await page.isVisible('#failed');
      report(name, problem || (!/Standardwerten/.test(note) ? `note: "${note}"`
                   : failedShown ? 'the page reports a failure'
                   : errors.length ? errors.join('; ') : null));
    });
    fs.rmSync(dir, {recursive: true, force: true});
  } catch (error) {
    report(name, error.message);
  }
}

// Each self-contained page opened from disk shows the headless first screen.
async function singleFileTests() {
  for (const program of programs) {
    const file = path.join(siteDir, 'offline', `${program}.html`);
    await screenTest(`file://${path.dirname(file)}`, {program, script: '', label: ' opened from disk'});
  }
}

// The served site is installable and, visited once, starts again with the
// network gone.
async function offlineTest() {
  const name = 'the site is installable and starts again offline';
  const server = await serve(siteDir);
  const base = `http://127.0.0.1:${server.address().port}`;
  try {
    const dir = runHeadless('oscillo', '');
    await withContext(async (context) => {
      const errors = [];
      const start = await openPage(context, `${base}/index.html`, errors);
      const session = await context.newCDPSession(start);
      const {installabilityErrors} = await session.send('Page.getInstallabilityErrors');
      await start.evaluate(() => navigator.serviceWorker.ready);
      // Every file of the list is in the cache once the worker is active.
      await start.waitForFunction(async () => {
        const names = await caches.keys();
        if (!names.length) return false;
        const cache = await caches.open(names[0]);
        return (await cache.match('oscillo.wasm')) !== undefined;
      }, null, {timeout: kStepTimeoutMs});
      server.closeAllConnections();
      server.close();
      await context.setOffline(true);
      const page = await openPage(context, `${base}/oscillo.html?still&mute&seed=${kSeed}`, errors);
      await untilWaiting(page, 0);
      const problem = compareWithSnapshot(await canvasPixels(page), path.join(dir, 'final.png'));
      const startAgain = await openPage(context, `${base}/`, errors);
      const title = await startAgain.title();
      report(name, installabilityErrors.length ? `not installable: ${JSON.stringify(installabilityErrors)}`
                   : problem || (title !== 'Physik-Simulationen' ? `start page offline: "${title}"` : null));
    });
    fs.rmSync(dir, {recursive: true, force: true});
  } catch (error) {
    report(name, error.message);
  } finally {
    server.close();
  }
}

// waves opened from its page starts at its menu: no driver-directory
// question, and its settings file names the directory that holds the driver.
async function wavesMenuTest(base) {
  const name = 'waves from its page starts at its menu, without the driver question';
  try {
    const dir = runHeadless('waves', '');
    const shown = fs.readFileSync(path.join(dir, 'final.txt'), 'utf8');
    await withPage(base, `/waves.html?still&mute&seed=${kSeed}`, async (page, errors) => {
      await untilWaiting(page, 0);
      const problem = compareWithSnapshot(await canvasPixels(page), path.join(dir, 'final.png'));
      const ini = await page.evaluate(() => new TextDecoder().decode(Module.FS.readFile('Wogen.ini')));
      // An earlier visit answered the question with Enter: the empty
      // directory is filled in, the rest of the file stays.
      const stored = 'Longitudinal_Periode=8\r\nTransversal_Periode=10\r\nBGI-Pfad=\r\nEditor=\r\n' +
                     'Abstand_Longitudinal=15\r\n';
      await page.evaluate((text) => Module.FS.writeFile('Wogen.ini', text), stored);
      await page.waitForFunction(() => !window.sim.syncPending(), null, {timeout: kStepTimeoutMs});
      await page.reload();
      await untilWaiting(page, 0);
      const again = compareWithSnapshot(await canvasPixels(page), path.join(dir, 'final.png'));
      const filled = await page.evaluate(() => new TextDecoder().decode(Module.FS.readFile('Wogen.ini')));
      report(name, /GX-BGI/.test(shown) || !/Bitte drücken Sie/.test(shown) ? 'the headless run is not at the menu'
                   : !/^BGI-Pfad=\.\\\r$/m.test(ini) ? `Wogen.ini: ${JSON.stringify(ini)}`
                   : problem || (again ? `with an empty BGI-Pfad stored: ${again}` : null) ||
                     (filled !== stored.replace('BGI-Pfad=', 'BGI-Pfad=.\\') ? `filled in: ${JSON.stringify(filled)}`
                     : errors.length ? errors.join('; ') : null));
    });
    fs.rmSync(dir, {recursive: true, force: true});
  } catch (error) {
    report(name, error.message);
  }
}

// A settings file the program writes is in the browser's storage at once:
// the page closed right after the editor's Save keeps it.
async function storedAtOnceTest(base) {
  const name = 'a written settings file is stored at once (page closed right after saving)';
  const line = '; sofort gespeichert';
  try {
    await withContext(async (context) => {
      const errors = [];
      const url = `${base}/franckhertz.html?still&mute&seed=${kSeed}`;
      let page = await openPage(context, url, errors);
      await untilWaiting(page, 0);
      await page.focus('#screen');
      await page.keyboard.press('e');
      await page.waitForSelector('#editor:not([hidden])', {timeout: kStepTimeoutMs});
      await page.fill('#editor-text', (await page.inputValue('#editor-text')).replace(/\n*$/, '\n') + line + '\n');
      await page.click('#editor-save');
      await page.close();
      page = await openPage(context, url, errors);
      await untilWaiting(page, 0);
      const text = await page.evaluate(() => new TextDecoder().decode(Module.FS.readFile('ELK.ini')));
      report(name, !text.includes(line) ? 'the saved line is gone after closing the page'
                   : errors.length ? errors.join('; ') : null);
    });
  } catch (error) {
    report(name, error.message);
  }
}

// chargefield keeps the parameters of a picture when the page is closed
// while the picture is drawn (the program stores its record before it
// draws). Expected: the form of a run that ended cleanly with them.
async function closedMidPictureTest(base) {
  const name = 'chargefield keeps its parameters when the page is closed in the middle of a picture';
  try {
    const dir = runHeadless('chargefield', 'Down "120" Enter Esc');
    runHeadless('chargefield', '', dir);
    await withContext(async (context) => {
      const errors = [];
      const url = `${base}/chargefield.html?still&mute&seed=${kSeed}`;
      let page = await openPage(context, url, errors);
      await page.focus('#screen');
      let count = await untilWaiting(page, 0);
      for (const key of presses('Down "120" Enter')) {
        await press(page, key);
        count = await untilWaiting(page, count);
      }
      // A slow computer: the picture takes seconds, so the page can be
      // closed while it is drawn. The page tells when its first frame in
      // the 256-colour mode is shown.
      let begun;
      const pictureBegun = new Promise((resolve) => { begun = resolve; });
      await page.exposeFunction('simPictureBegun', () => begun());
      await page.evaluate(() => {
        const show = window.sim.show;
        window.sim.show = function(rgba, width) {
          show.apply(this, arguments);
          if (width === 320 && !window.sim.told) {
            window.sim.told = true;
            window.simPictureBegun();
          }
        };
      });
      const session = await context.newCDPSession(page);
      await session.send('Emulation.setCPUThrottlingRate', {rate: 100});
      await page.keyboard.press('F10');
      await Promise.race([pictureBegun, new Promise((resolve, reject) => setTimeout(
          () => reject(new Error('no frame of the picture within the step timeout')), kStepTimeoutMs))]);
      // Closed while the picture is drawn or, on a fast computer, while it
      // already waits for its keys: either way the program has not come
      // back to its form, where it stored its record before.
      await page.close();
      page = await openPage(context, url, errors);
      await untilWaiting(page, 0);
      const problem = compareWithSnapshot(await canvasPixels(page), path.join(dir, 'final.png'));
      report(name, problem ? `${problem} (the form does not show the picture's parameters; ` +
                               'chargefield must store its record before it draws)'
                   : errors.length ? errors.join('; ') : null);
    });
    fs.rmSync(dir, {recursive: true, force: true});
  } catch (error) {
    report(name, error.message);
  }
}

// Tablets: a finger on the picture neither scrolls nor zooms the page.
async function touchPictureTest(base) {
  const name = 'a finger on the picture neither scrolls nor zooms the page';
  try {
    await withPage(base, `/waves.html?still&mute&seed=${kSeed}`, async (page, errors) => {
      await untilWaiting(page, 0);
      const box = await page.locator('#screen').boundingBox();
      const x = box.x + box.width / 2, y = box.y + Math.min(box.height, 300) / 2;
      const session = await page.context().newCDPSession(page);
      const touch = (type, points) => session.send('Input.dispatchTouchEvent', {type, touchPoints: points});
      // A swipe up, then a pinch.
      await touch('touchStart', [{x, y}]);
      for (let step = 1; step <= 5; ++step) await touch('touchMove', [{x, y: y - step * 40}]);
      await touch('touchEnd', []);
      await touch('touchStart', [{x: x - 20, y, id: 1}, {x: x + 20, y, id: 2}]);
      for (let step = 1; step <= 5; ++step) {
        await touch('touchMove', [{x: x - 20 - step * 30, y, id: 1}, {x: x + 20 + step * 30, y, id: 2}]);
      }
      await touch('touchEnd', []);
      await page.waitForTimeout(300);
      const view = await page.evaluate(() => ({scroll: window.scrollY, scale: window.visualViewport.scale,
                                               action: getComputedStyle(document.getElementById('screen')).touchAction}));
      report(name, view.action !== 'none' ? `touch-action of the picture: ${view.action}`
                   : view.scroll !== 0 ? `the page scrolled by ${view.scroll} px`
                   : view.scale !== 1 ? `the page zoomed to ${view.scale}`
                   : errors.length ? errors.join('; ') : null);
    }, {hasTouch: true, isMobile: true, viewport: {width: 600, height: 400}});
  } catch (error) {
    report(name, error.message);
  }
}

// Bytes served and as a single file, time to the first screen (also with
// the CPU slowed down four times), CPU while waiting for a key.
async function measure(base) {
  const kThrottleRate = 4;
  for (const program of programs) {
    const served = [`${program}.html`, `${program}.js`, `${program}.wasm`, `${program}.data`, 'sim.js', 'share.js',
                    'style.css']
        .map((name) => fs.statSync(path.join(siteDir, name)).size).reduce((a, b) => a + b, 0);
    const single = fs.statSync(path.join(siteDir, 'offline', `${program}.html`)).size;
    // Milliseconds from opening the page to its first screen: the first
    // visit (a new profile: the program creates its settings files) and
    // the next one.
    const firstScreen = async (url, rate) => {
      const ms = [];
      await withContext(async (context) => {
        const page = await context.newPage();
        const session = await context.newCDPSession(page);
        await session.send('Emulation.setCPUThrottlingRate', {rate});
        for (let visit = 0; visit < 2; ++visit) {
          await page.goto(url);
          await untilWaiting(page, 0);
          await page.waitForFunction(() => !window.sim.syncPending());
          ms.push(await page.evaluate(() => window.sim.firstFrameMs));
        }
      });
      return ms.map((m) => m.toFixed(0)).join('/');
    };
    const url = `${base}/${program}.html?mute&no-offline&seed=${kSeed}`;
    const fileUrl = `file://${siteDir}/offline/${program}.html?mute&seed=${kSeed}`;
    const fast = await firstScreen(url, 1);
    const slow = await firstScreen(url, kThrottleRate);
    const fromDisk = await firstScreen(fileUrl, 1);
    const fromDiskSlow = await firstScreen(fileUrl, kThrottleRate);
    let cpu = 0;
    await withPage(base, `/${program}.html?mute&no-offline&seed=${kSeed}`, async (page) => {
      await untilWaiting(page, 0);
      const session = await page.context().newCDPSession(page);
      await session.send('Performance.enable');
      const metric = async () => {
        const {metrics} = await session.send('Performance.getMetrics');
        const get = (n) => metrics.find((m) => m.name === n).value;
        return {task: get('TaskDuration'), time: get('Timestamp')};
      };
      const before = await metric();
      await new Promise((resolve) => setTimeout(resolve, 3000));
      const after = await metric();
      cpu = (100 * (after.task - before.task)) / (after.time - before.time);
    });
    const kib = (bytes) => `${(bytes / 1024).toFixed(0)} KiB`;
    console.log(`${program}: served ${kib(served)}, single file ${kib(single)}; first screen ` +
                `(first/next visit) ${fast} ms (CPU/${kThrottleRate}: ${slow} ms), from disk ` +
                `${fromDisk} ms (CPU/${kThrottleRate}: ${fromDiskSlow} ms); ` +
                `CPU while waiting ${cpu.toFixed(2)} % of a core`);
  }
  const bundle = fs.statSync(path.join(siteDir, 'physik-simulationen-offline.zip')).size;
  console.log(`offline bundle: ${(bundle / 1024).toFixed(0)} KiB`);
}

const server = await serve(siteDir);
const base = `http://127.0.0.1:${server.address().port}`;
try {
  if (benchmark) {
    await measure(base);
    process.exit(0);
  }
  // SIM_WEB_TESTS=offline,failure runs only these groups.
  const groups = {
    screen: async () => { for (const testCase of screenCases) await screenTest(base, testCase); },
    reload: () => reloadTest(base),
    editor: async () => { await editorTest(base); await wavesEditorTest(base); },
    menu: () => wavesMenuTest(base),
    storage: async () => { await storedAtOnceTest(base); await closedMidPictureTest(base); },
    touch: () => touchPictureTest(base),
    disk: async () => {
      await singleFileTests();
      await reloadTest(`file://${siteDir}/offline`, ' (opened from disk)');
    },
    offline: () => offlineTest(),
    failure: async () => { await failureTests(); await storageRefusedTest(); },
    scaling: () => scalingTests(base, {withPage, untilWaiting, press, report, runHeadless, decodePng}),
    firefox: () => firefoxTests(base, {programs, siteDir, serve, runHeadless, presses, compareWithSnapshot,
                                      decodePng, report}),
    lessons: () => lessonTests(base, {withContext, openPage, untilWaiting, press, presses, report,
                                      runHeadless, decodePng, canvasPixels, compareWithSnapshot,
                                      siteDir, nativeBuild}),
    buttons: () => buttonTests(base, siteDir, {withPage, untilWaiting, press, report, runHeadless,
                                               canvasPixels, compareWithSnapshot}),
  };
  const only = (process.env.SIM_WEB_TESTS || '').split(',').filter(Boolean);
  for (const [group, run] of Object.entries(groups)) {
    if (!only.length || only.includes(group)) await run();
  }
} finally {
  server.close();
}
console.log(`${passed} passed, ${failed} failed`);
process.exit(failed ? 1 : 0);
