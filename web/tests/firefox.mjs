// The pages in Firefox: Debian's firefox-esr, headless, driven over
// WebDriver BiDi by puppeteer-core (npm; never a browser download). One
// browser serves every check, each in a fresh browser context of its own
// (its own storage). The checks: each program's first screen and the
// screen after keys (letters, digits, F-keys, arrows, Enter, Esc) pixel for
// pixel equal to the headless machine's; settings kept across a reload;
// each single file opened from disk; the full-screen and picture buttons.
// run.mjs passes its helpers in.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

import puppeteer from 'puppeteer-core';

import {checkPicture, enlargedPictureProblems, measurePicture} from './scaling.mjs';

const kStepTimeoutMs = 20000;
const kSeed = 1;
// Per program of the list a script after its first screen; together they type
// letters, digits, F-keys, arrows, Enter and Esc.
const kKeyScripts = {
  oscillo: 'Enter "7" Enter Up',
  franckhertz: '"+" "+"',
  waves: 'F1 Right Right Esc F4',
  chargefield: 'F10 "l"',
};

export function firefoxPath() {
  return process.env.SIM_FIREFOX || '/usr/bin/firefox-esr';
}

// The page's clock stands at 12:00:00 as the headless machine's does
// (waves shows the time); timers run on.
function fixClock(epochMs) {
  const RealDate = Date;
  class FixedDate extends RealDate {
    constructor(...args) {
      if (args.length) super(...args);
      else super(epochMs);
    }
    static now() { return epochMs; }
  }
  window.Date = FixedDate;
}

async function untilWaiting(page, after) {
  await page.waitForFunction((n) => window.sim && window.sim.waiting && window.sim.waitCount > n,
                             {timeout: kStepTimeoutMs, polling: 20}, after);
  return page.evaluate(() => window.sim.waitCount);
}

async function typeKeys(page, keys) {
  let count = await untilWaiting(page, 0);
  for (const key of keys) {
    await page.keyboard.press(key);
    count = await untilWaiting(page, count);
  }
  return count;
}

// The canvas pixels, sent as one base64 string: BiDi would describe every
// element of an array on its own, which takes seconds for a screen.
async function canvasPixels(page) {
  const shown = await page.evaluate(() => {
    const canvas = document.getElementById('screen');
    const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    let text = '';
    for (let i = 0; i < data.length; i += 0x8000) {
      text += String.fromCharCode.apply(null, data.subarray(i, i + 0x8000));
    }
    return {width: canvas.width, height: canvas.height, base64: btoa(text)};
  });
  return {width: shown.width, height: shown.height, pixels: Buffer.from(shown.base64, 'base64')};
}

export async function firefoxTests(base, helpers) {
  const {programs, siteDir, serve, runHeadless, presses, compareWithSnapshot, decodePng, report} = helpers;
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'sim-firefox-'));
  const downloads = fs.mkdtempSync(path.join(os.tmpdir(), 'sim-firefox-downloads-'));
  let browser;
  try {
    browser = await puppeteer.launch({
      browser: 'firefox',
      protocol: 'webDriverBiDi',
      executablePath: firefoxPath(),
      headless: true,
      userDataDir: profile,
      defaultViewport: {width: 1600, height: 1000},
      extraPrefsFirefox: {
        // A download goes straight into our folder, without a question.
        'browser.download.folderList': 2,
        'browser.download.dir': downloads,
        'browser.download.useDownloadDir': true,
        'browser.download.start_downloads_in_tmp_dir': false,
        'browser.download.always_ask_before_handling_new_types': false,
      },
    });
  } catch (error) {
    report('Firefox starts', error.message);
    fs.rmSync(profile, {recursive: true, force: true});
    fs.rmSync(downloads, {recursive: true, force: true});
    return;
  }

  // fn(page, errors) on a page of a fresh context; the context's pages
  // share its storage, so fn may open more with openPage.
  const withPage = async (url, fn) => {
    const context = await browser.createBrowserContext();
    const errors = [];
    const openPage = async (pageUrl) => {
      const page = await context.newPage();
      page.on('pageerror', (error) => errors.push(String(error)));
      await page.evaluateOnNewDocument(fixClock, new Date(2026, 0, 5, 12, 0, 0).getTime());
      await page.goto(pageUrl);
      await page.focus('#screen');
      return page;
    };
    try {
      await fn(await openPage(url), errors, openPage);
    } finally {
      await context.close();
    }
  };
  const problemOr = (problem, errors) => problem || (errors.length ? errors.join('; ') : null);
  const check = async (name, fn) => {
    try {
      await fn(name);
    } catch (error) {
      report(name, error.message);
    }
  };

  try {
    // Served: the first screen, then the screen after the keys.
    for (const program of programs) {
      const script = kKeyScripts[program] || '';
      await check(`Firefox: ${program}'s first screen and [${script}] match the headless snapshots`,
                  async (name) => {
        const first = runHeadless(program, '');
        const after = runHeadless(program, script);
        await withPage(`${base}/${program}.html?still&mute&seed=${kSeed}`, async (page, errors) => {
          await untilWaiting(page, 0);
          const firstProblem = compareWithSnapshot(await canvasPixels(page),
                                                   path.join(first, 'final.png'));
          await typeKeys(page, presses(script));
          const afterProblem = compareWithSnapshot(await canvasPixels(page),
                                                   path.join(after, 'final.png'));
          report(name, problemOr(firstProblem ? `first screen: ${firstProblem}`
                                 : afterProblem ? `after the keys: ${afterProblem}` : null, errors));
        });
        fs.rmSync(first, {recursive: true, force: true});
        fs.rmSync(after, {recursive: true, force: true});
      });
    }

    // Each single file opened from disk.
    for (const program of programs) {
      await check(`Firefox: ${program}'s single file from disk shows the headless first screen`,
                  async (name) => {
        const dir = runHeadless(program, '');
        const file = path.join(siteDir, 'offline', `${program}.html`);
        await withPage(`file://${file}?still&mute&seed=${kSeed}`, async (page, errors) => {
          await untilWaiting(page, 0);
          const problem = compareWithSnapshot(await canvasPixels(page), path.join(dir, 'final.png'));
          const note = await page.evaluate(() => window.sim.storageNote);
          report(name, problemOr(problem || (note ? `storage refused: ${note}` : null), errors));
        });
        fs.rmSync(dir, {recursive: true, force: true});
      });
    }

    // A page whose style sheet does not arrive (a server that sends it with
    // another type, or not at all) still runs: the picture then sizes the
    // display, and the browser's note on the resize observer that this
    // causes is no failure of the program.
    await check('Firefox: without its style sheet a page still runs and takes keys', async (name) => {
      const server = await serve(siteDir, ['style.css']);
      try {
        const script = 'Enter "7" Enter Up';
        const dir = runHeadless('oscillo', script);
        const url = `http://127.0.0.1:${server.address().port}/oscillo.html?still&mute&no-offline`;
        await withPage(`${url}&seed=${kSeed}`, async (page, errors) => {
          await typeKeys(page, presses(script));
          const failed = await page.evaluate(() => window.sim.failed);
          report(name, problemOr(failed ? `the page gave up: ${failed.reason}`
                                 : compareWithSnapshot(await canvasPixels(page), path.join(dir, 'final.png')),
                                 errors));
        });
        fs.rmSync(dir, {recursive: true, force: true});
      } finally {
        server.close();
      }
    });

    // Alt combinations reach the program (Firefox keeps Alt for its menu
    // bar unless the page takes it): Alt-X ends oscillo from its display.
    await check('Firefox: Alt-X ends oscillo from its moving display', async (name) => {
      await withPage(`${base}/oscillo.html?still&mute&seed=${kSeed}`, async (page, errors) => {
        // Five fields of the form; the sixth Enter starts the display,
        // which moves on without waiting for a key.
        await typeKeys(page, Array(5).fill('Enter'));
        await page.keyboard.press('Enter');
        await page.waitForFunction(() => document.getElementById('screen').width === 640,
                                   {timeout: kStepTimeoutMs, polling: 20});
        await page.keyboard.down('Alt');
        await page.keyboard.press('x');
        await page.keyboard.up('Alt');
        await page.waitForFunction(() => window.sim.ended !== null,
                                   {timeout: kStepTimeoutMs, polling: 20});
        const code = await page.evaluate(() => window.sim.ended);
        report(name, problemOr(code !== 0 ? `the program ended with ${code}` : null, errors));
      });
    });

    // Settings written in one visit are read again after a reload, served
    // and from disk.
    for (const [where, url] of [['', `${base}/chargefield.html`],
                                [' (opened from disk)', `file://${siteDir}/offline/chargefield.html`]]) {
      await check(`Firefox: chargefield keeps its settings across a reload${where}`, async (name) => {
        const first = 'Down "120" Enter Esc';  // a new Y position, then leave (the record is written)
        const dir = runHeadless('chargefield', first);
        runHeadless('chargefield', '', dir);
        await withPage(`${url}?still&mute&seed=${kSeed}`, async (page, errors) => {
          const keys = presses(first);
          await typeKeys(page, keys.slice(0, -1));
          await page.keyboard.press(keys[keys.length - 1]);
          await page.waitForFunction(() => window.sim.ended !== null && !window.sim.syncPending(),
                                     {timeout: kStepTimeoutMs, polling: 20});
          await page.reload();
          await page.focus('#screen');
          await untilWaiting(page, 0);
          report(name, problemOr(compareWithSnapshot(await canvasPixels(page),
                                                     path.join(dir, 'final.png')), errors));
        });
        fs.rmSync(dir, {recursive: true, force: true});
      });
    }

    // The full-screen button: the picture and the program's buttons take the
    // whole screen, the picture sharp in the area the buttons leave it.
    await check('Firefox: the full-screen button gives the picture and its buttons the whole screen', async (name) => {
      await withPage(`${base}/oscillo.html?still&mute&seed=${kSeed}`, async (page, errors) => {
        await untilWaiting(page, 0);
        await page.click('#fullscreen');
        await page.waitForFunction(() => document.fullscreenElement !== null,
                                   {timeout: 5000, polling: 20});
        const shown = await measurePicture(page);
        const problems = checkPicture(shown, [720, 400]);
        const unreachable = await page.evaluate(() => Array.from(
            document.querySelectorAll('#program-keys button, #fullscreen')).filter((button) => {
              const box = button.getBoundingClientRect();
              return box.width === 0 || box.bottom > window.innerHeight || box.right > window.innerWidth;
            }).map((button) => button.textContent));
        if (unreachable.length) problems.push(`buttons out of reach: ${unreachable.join(', ')}`);
        // Keys still reach the program in full screen.
        const before = await page.evaluate(() => window.sim.waitCount);
        await page.keyboard.press('Enter');
        await untilWaiting(page, before);
        await page.evaluate(() => document.exitFullscreen());
        await page.waitForFunction(() => document.fullscreenElement === null,
                                   {timeout: 5000, polling: 20});
        report(name, problemOr(problems.join('; '), errors));
      });
    });

    // The picture button downloads the headless snapshot enlarged and leaves
    // the program alone.
    await check('Firefox: the picture button downloads the headless snapshot enlarged', async (name) => {
      const script = 'Enter "7" Enter';
      const dir = runHeadless('oscillo', script);
      await withPage(`${base}/oscillo.html?still&mute&seed=${kSeed}`, async (page, errors) => {
        await typeKeys(page, presses(script));
        const before = await page.evaluate(() => document.getElementById('screen').toDataURL());
        await page.click('#save-picture');
        const problems = [];
        let saved = [];
        for (let i = 0; i < 200 && !saved.length; ++i) {
          await new Promise((resolve) => setTimeout(resolve, 50));
          saved = fs.readdirSync(downloads).filter((file) => file.endsWith('.png'));
        }
        if (saved.length !== 1) {
          problems.push(`downloaded: ${JSON.stringify(fs.readdirSync(downloads))}`);
        } else {
          if (!/^oscillo-\d{4}-\d\d-\d\d-\d\d-\d\d-\d\d\.png$/.test(saved[0])) {
            problems.push(`named ${saved[0]}`);
          }
          // Complete once it decodes.
          const file = path.join(downloads, saved[0]);
          let picture = null;
          for (let i = 0; i < 100 && !picture; ++i) {
            try {
              picture = decodePng(file);
            } catch (error) {
              await new Promise((resolve) => setTimeout(resolve, 50));
            }
          }
          problems.push(...(picture ? enlargedPictureProblems(picture, decodePng(path.join(dir, 'final.png')))
                                    : ['the PNG does not decode']));
        }
        const after = await page.evaluate(() => document.getElementById('screen').toDataURL());
        if (after !== before) problems.push('the screen changed');
        const waiting = await page.evaluate(() => window.sim.waiting && window.sim.queue.length === 0);
        if (!waiting) problems.push('the program got a key');
        report(name, problemOr(problems.join('; '), errors));
      });
      fs.rmSync(dir, {recursive: true, force: true});
    });
  } finally {
    await browser.close();
    fs.rmSync(profile, {recursive: true, force: true});
    fs.rmSync(downloads, {recursive: true, force: true});
  }
}
