// Browser tests of the four simulations: Debian's chromium, headless, driven
// by playwright-core. Each screen test types a key script into a program's
// page and compares the canvas pixels with the snapshot the headless
// machine writes for the same script. Further tests: settings surviving a
// reload, the page editor round trip, and the measurements (download size,
// time to the first screen, CPU while waiting for a key).
//
// Usage: node tests/run.mjs SITE_DIR NATIVE_BUILD_DIR
import {spawnSync} from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';

import {chromium} from 'playwright-core';

import {scalingTests} from './scaling.mjs';

const [siteDir, nativeBuild] = process.argv.slice(2).map((arg) => path.resolve(arg));
if (!siteDir || !nativeBuild) {
  console.error('usage: node tests/run.mjs SITE_DIR NATIVE_BUILD_DIR');
  process.exit(2);
}
const chromiumPath = process.env.SIM_CHROMIUM || '/usr/bin/chromium';
const kSeed = 1;
const kStepTimeoutMs = 20000;

// --- the headless machine ------------------------------------------------------

// Runs a program headless in a fresh directory holding the driver files
// (as the page's working directory does) and returns that directory.
function runHeadless(program, script, dir = null) {
  if (!dir) {
    dir = fs.mkdtempSync(path.join(os.tmpdir(), `sim-${program}-`));
    for (const name of fs.readdirSync(path.join(nativeBuild, 'bgi'))) {
      fs.copyFileSync(path.join(nativeBuild, 'bgi', name), path.join(dir, name));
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

// A PNG of 8-bit RGB or RGBA pixels (what the machine writes) as RGBA.
function decodePng(file) {
  const data = fs.readFileSync(file);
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
};
function serve(root) {
  const server = http.createServer((request, response) => {
    const name = decodeURIComponent(new URL(request.url, 'http://x').pathname).replace(/^\/+/, '');
    const file = path.join(root, name || 'index.html');
    if (!file.startsWith(path.resolve(root)) || !fs.existsSync(file)) {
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

// The same through the on-screen buttons (key names of the script).
async function clickEach(page, script) {
  let count = await untilWaiting(page, 0);
  for (const name of script.split(/\s+/)) {
    await page.click(`#keys button[data-key="${name}"]`);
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
  {program: 'waves', script: 'Enter F1 Right Right', buttons: true},  // the tablet's buttons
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

async function freshContext() {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'sim-chromium-'));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: chromiumPath,
    headless: true,
    args: ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
           '--disable-background-networking', '--disable-component-update', '--disable-sync'],
    viewport: {width: 1600, height: 1000},
  });
  return {context, profile};
}

async function withPage(base, url, fn) {
  const {context, profile} = await freshContext();
  try {
    const page = context.pages()[0] || await context.newPage();
    const errors = [];
    page.on('pageerror', (error) => errors.push(String(error)));
    // The headless machine's clock starts at 12:00:00 (waves shows the time).
    await page.clock.setFixedTime(new Date(2026, 0, 5, 12, 0, 0));
    await page.goto(base + url);
    await page.focus('#screen');
    await fn(page, errors);
  } finally {
    await context.close();
    fs.rmSync(profile, {recursive: true, force: true});
  }
}

async function screenTest(base, {program, script, buttons = false}) {
  const name = `${program} [${script}]${buttons ? ' by buttons' : ''} matches the headless snapshot`;
  try {
    const dir = runHeadless(program, script);
    await withPage(base, `/${program}.html?still&mute&seed=${kSeed}`, async (page, errors) => {
      if (buttons) {
        await clickEach(page, script);
      } else {
        await pressEach(page, presses(script));
      }
      const problem = compareWithSnapshot(await canvasPixels(page), path.join(dir, 'final.png'));
      report(name, problem || (errors.length ? errors.join('; ') : null));
    });
    fs.rmSync(dir, {recursive: true, force: true});
  } catch (error) {
    report(name, error.message);
  }
}

// The settings file written in one visit is read again after a reload.
async function reloadTest(base) {
  const name = 'chargefield keeps its settings across a reload';
  const first = 'Down "120" Esc';  // a new Y position, then leave (the record is written)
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

// Download size, time to the first screen, CPU while waiting for a key.
async function measure(base) {
  for (const program of ['oscillo', 'franckhertz', 'waves', 'chargefield']) {
    const bytes = ['js', 'wasm', 'data']
        .map((ext) => fs.statSync(path.join(siteDir, `${program}.${ext}`)).size)
        .reduce((a, b) => a + b, 0);
    await withPage(base, `/${program}.html?mute&seed=${kSeed}`, async (page) => {
      await untilWaiting(page, 0);
      const firstFrameMs = await page.evaluate(() => window.sim.firstFrameMs);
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
      const cpu = (100 * (after.task - before.task)) / (after.time - before.time);
      console.log(`measure ${program}: download ${(bytes / 1024).toFixed(0)} KiB, ` +
                  `first screen ${firstFrameMs.toFixed(0)} ms, ` +
                  `CPU while waiting ${cpu.toFixed(2)} % of a core (page main thread)`);
    });
  }
}

const server = await serve(siteDir);
const base = `http://127.0.0.1:${server.address().port}`;
try {
  for (const testCase of screenCases) await screenTest(base, testCase);
  await reloadTest(base);
  await editorTest(base);
  await wavesEditorTest(base);
  await scalingTests(base, {withPage, untilWaiting, press, report, runHeadless});
  if (!process.env.SIM_WEB_NO_MEASURE) await measure(base);
} finally {
  server.close();
}
console.log(`${passed} passed, ${failed} failed`);
process.exit(failed ? 1 : 0);
