// Browser tests of the program's buttons: each page has a button for
// exactly the keys its program uses, named as on the start page, whose
// lists hold each key once per screen; a button held down repeats like a
// keyboard (counted on the program's screen: waves' steps); a character
// button types its character (franckhertz "k", then "s" downloads the
// table); in full screen the buttons stay and the button ends it again; on
// a phone the buttons wrap and scroll under the picture without covering
// it; the hint to click into the picture shows only while the keys do not
// reach the program. run.mjs passes its helpers in.
import fs from 'node:fs';
import path from 'node:path';

// The keys each program uses, by their key-script names (a single
// character: the character the button types).
const kProgramKeys = {
  oscillo: ['Up', 'Down', 'Enter', 'j', 'n', 'Esc', 'p', 's', 'd', 'Alt-X', 'F1', 'F2', 'F3', 'F4',
            'F5', 'F6', 'F7', 'F8', 'F9', 'F10'],
  franckhertz: ['F1', 'Space', '+', '-', 'e', 'k', 'Esc', 's'],
  waves: ['F1', 'F2', 'F3', 'F4', 'F9', 'F10', 'Esc', 'j', 'n', 'Space'],
  chargefield: ['Up', 'Down', 'Left', 'Right', 'Enter', 'j', 'n', 'Esc', 'F1', 'F6', 'F10', 'h', 'l',
                '1', '2', '3', '4', '5', '6', 'Space', '+', '-', 'v', 's'],
};
// Labels the issue names, and what the start page must say besides.
const kLabels = {oscillo: {p: 'Pause', d: 'Diagramm'}, franckhertz: {k: 'Kennlinie', '+': 'Ub'}};
const kStartPageSays = {waves: ['jede andere Taste'], chargefield: ['Sonde']};

const kHoldMs = 2000;
const kMaxStepsCounted = 40;

function selector(key) {
  return key.length === 1 ? `#program-keys button[data-text="${key}"]`
                          : `#program-keys button[data-key="${key}"]`;
}

async function pageButtons(page) {
  return page.$$eval('#program-keys button', (buttons) => buttons.map((b) => ({
    key: b.dataset.key || b.dataset.text,
    label: b.textContent.replace(/\s+/g, ' ').trim(),
  })));
}

// Waits until the program waits for a key, nothing is queued and no
// button is held.
async function settled(page) {
  await page.waitForTimeout(300);
  await page.waitForFunction(() => window.sim.waiting && window.sim.queue.length === 0 &&
                                   !document.querySelector('#program-keys button.held'),
                             null, {timeout: 20000});
}

// The number of steps waves made, found on its screen: the headless
// snapshot after that many steps (each unique in the first forty) that
// the canvas shows.
function stepsShown(shown, dir, compareWithSnapshot) {
  for (let n = 0; n <= kMaxStepsCounted; ++n) {
    if (!compareWithSnapshot(shown, path.join(dir, `n${n}.png`))) return n;
  }
  return -1;
}

// Where a button's middle lies, and whether it is the topmost element
// there (not covered, inside the window).
async function reachable(page, button) {
  return button.evaluate((element) => {
    element.scrollIntoView({block: 'nearest', inline: 'nearest'});
    const box = element.getBoundingClientRect();
    const x = box.left + box.width / 2, y = box.top + box.height / 2;
    const inside = x >= 0 && y >= 0 && x < window.innerWidth && y < window.innerHeight;
    const top = inside ? document.elementFromPoint(x, y) : null;
    return inside && top !== null && (top === element || element.contains(top));
  });
}

function overlap(a, b) {
  return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

export async function buttonTests(base, siteDir, helpers) {
  const {withPage, untilWaiting, press, report, runHeadless, canvasPixels, compareWithSnapshot} =
      helpers;

  // Each page: exactly its program's keys, each with a short label; the
  // start page lists each key once per screen.
  const startPage = fs.readFileSync(path.join(siteDir, 'index.html'), 'utf8');
  for (const [program, keys] of Object.entries(kProgramKeys)) {
    const name = `${program}: a button for exactly each key of the program, lists without repeats`;
    try {
      await withPage(base, `/${program}.html?still&mute&seed=1`, async (page, errors) => {
        await untilWaiting(page, 0);
        const buttons = await pageButtons(page);
        const problems = [];
        const found = buttons.map((b) => b.key);
        const missing = keys.filter((k) => !found.includes(k));
        const extra = found.filter((k) => !keys.includes(k));
        if (missing.length) problems.push(`no button for ${missing.join(' ')}`);
        if (extra.length) problems.push(`buttons the program does not use: ${extra.join(' ')}`);
        if (new Set(found).size !== found.length) problems.push('a key has two buttons');
        for (const {key, label} of buttons) {
          const words = label.replace(/^\S+\s*/, '');
          if (!words || words.length > 24) problems.push(`label of ${key}: "${label}"`);
        }
        for (const [key, word] of Object.entries(kLabels[program] || {})) {
          const button = buttons.find((b) => b.key === key);
          if (!button || !button.label.includes(word)) problems.push(`${key} is not labelled ${word}`);
        }
        const section = new RegExp(`<section class="program" id="${program}">([\\s\\S]*?)</section>`)
            .exec(startPage)[1];
        const lists = [...section.matchAll(/<ul class="keys">([\s\S]*?)<\/ul>/g)].map((m) => m[1]);
        if (lists.length < 2) problems.push(`${lists.length} key lists on the start page`);
        for (const list of lists) {
          const items = [...list.matchAll(/<li>([\s\S]*?)<\/li>/g)].map((m) => m[1]);
          if (new Set(items).size !== items.length) problems.push(`a line repeats: ${list}`);
          const named = items.flatMap((item) => [...item.matchAll(/<kbd>(.*?)<\/kbd>/g)].map((m) => m[1]));
          if (new Set(named).size !== named.length) problems.push(`a key repeats in one list: ${named}`);
        }
        for (const words of kStartPageSays[program] || []) {
          if (!section.includes(words)) problems.push(`the start page does not say "${words}"`);
        }
        report(name, problems.join('; ') || (errors.length ? errors.join('; ') : null));
      });
    } catch (error) {
      report(name, error.message);
    }
  }

  // Held down, a button repeats like a keyboard: waves steps once per key,
  // so its screen tells how many keys arrived.
  const holdName = 'waves: a button held for 2 s steps 12 to 20 times, a finger that slides off stops it';
  try {
    let script = 'F1 snap:n0';
    for (let n = 1; n <= kMaxStepsCounted; ++n) script += ` Space snap:n${n}`;
    const dir = runHeadless('waves', script);
    await withPage(base, '/waves.html?still&mute&seed=1', async (page, errors) => {
      let count = await untilWaiting(page, 0);
      await page.click(selector('F1'));
      await untilWaiting(page, count);
      const problems = [];
      const step = page.locator(selector('Space'));
      let box = await step.boundingBox();
      await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
      await page.mouse.down();
      await page.waitForTimeout(kHoldMs);
      await page.mouse.up();
      await settled(page);
      const held = stepsShown(await canvasPixels(page), dir, compareWithSnapshot);
      if (held < 12 || held > 20) problems.push(`held by the mouse for 2 s: ${held} steps`);
      // A finger held for 1 s that then slides off the button, and stays
      // down for another second.
      box = await step.boundingBox();
      const session = await page.context().newCDPSession(page);
      const touch = (type, points) => session.send('Input.dispatchTouchEvent', {type, touchPoints: points});
      const x = box.x + box.width / 2, y = box.y + box.height / 2;
      await touch('touchStart', [{x, y}]);
      await page.waitForTimeout(kHoldMs / 2);
      await touch('touchMove', [{x, y: y - 3 * box.height}]);
      await page.waitForTimeout(kHoldMs / 2);
      await touch('touchEnd', []);
      await settled(page);
      const total = stepsShown(await canvasPixels(page), dir, compareWithSnapshot);
      const touched = total - held;
      if (held >= 0 && (total < 0 || touched < 4 || touched > 9)) {
        problems.push(`a finger held for 1 s that slid off: ${total < 0 ? 'unknown' : touched} steps`);
      }
      report(holdName, problems.join('; ') || (errors.length ? errors.join('; ') : null));
    }, {hasTouch: true});
    fs.rmSync(dir, {recursive: true, force: true});
  } catch (error) {
    report(holdName, error.message);
  }

  // A character button types its character: franckhertz measures its
  // characteristic on "k", and "s" downloads the table, which the message
  // says went to the browser's downloads.
  const typeName = 'franckhertz: the buttons k and s measure the characteristic and download Kennlinie.csv';
  try {
    const dir = runHeadless('franckhertz', '"k"');
    await withPage(base, '/franckhertz.html?still&mute&seed=1', async (page, errors) => {
      const count = await untilWaiting(page, 0);
      await page.click(selector('k'));
      await page.waitForFunction((n) => window.sim.waiting && window.sim.waitCount > n, count,
                                 {timeout: 120000});
      const problem = compareWithSnapshot(await canvasPixels(page), path.join(dir, 'final.png'));
      const [download] = await Promise.all([page.waitForEvent('download', {timeout: 20000}),
                                            page.click(selector('s'))]);
      const file = path.join(dir, 'download.csv');
      await download.saveAs(file);
      const table = fs.readFileSync(file, 'latin1');
      report(typeName, problem ? `after k: ${problem}`
                   : download.suggestedFilename() !== 'Kennlinie.csv'
                       ? `downloaded ${download.suggestedFilename()}`
                   : !/^Ub in V;/.test(table) ? `the table begins ${JSON.stringify(table.slice(0, 30))}`
                   : errors.length ? errors.join('; ') : null);
    });
    fs.rmSync(dir, {recursive: true, force: true});
  } catch (error) {
    report(typeName, error.message);
  }

  // Full screen: the picture and every button of the program, which still
  // work; the full-screen button ends it.
  const fullName = 'full screen keeps the buttons reachable and working, its button ends it';
  try {
    const dir = runHeadless('oscillo', 'Enter');
    await withPage(base, '/oscillo.html?still&mute&seed=1', async (page, errors) => {
      const count = await untilWaiting(page, 0);
      await page.setViewportSize({width: 1280, height: 800});
      await page.click('#fullscreen');
      await page.waitForFunction(() => document.fullscreenElement !== null, null, {timeout: 5000});
      await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(
          () => requestAnimationFrame(resolve))));
      const problems = [];
      const buttons = await page.$$('#program-keys button, #fullscreen');
      for (const button of buttons) {
        if (!(await reachable(page, button))) {
          problems.push(`"${(await button.textContent()).trim()}" cannot be reached`);
        }
      }
      const picture = await page.locator('#picture').boundingBox();
      const keys = await page.locator('#keys').boundingBox();
      const window = await page.evaluate(() => [window.innerWidth, window.innerHeight]);
      if (overlap(picture, keys)) problems.push('the buttons cover the picture');
      if (picture.width < 0.9 * window[0] && picture.height < 0.9 * (window[1] - keys.height)) {
        problems.push(`the picture is only ${picture.width}x${picture.height}`);
      }
      const label = await page.textContent('#fullscreen');
      if (label !== 'Vollbild beenden') problems.push(`the full-screen button says "${label}"`);
      await page.click(selector('Enter'));
      await untilWaiting(page, count);
      const shown = compareWithSnapshot(await canvasPixels(page), path.join(dir, 'final.png'));
      if (shown) problems.push(`after the button Enter: ${shown}`);
      await page.click('#fullscreen');
      await page.waitForFunction(() => document.fullscreenElement === null, null, {timeout: 5000});
      report(fullName, problems.join('; ') || (errors.length ? errors.join('; ') : null));
    });
    fs.rmSync(dir, {recursive: true, force: true});
  } catch (error) {
    report(fullName, error.message);
  }

  // A phone, upright and across: the buttons wrap under the picture and
  // scroll there; every one can be reached, none covers the picture, and
  // the page itself does not scroll.
  for (const viewport of [{width: 360, height: 640}, {width: 640, height: 360}]) {
    const name = `chargefield on a phone ${viewport.width}x${viewport.height}: ` +
                 'every button reachable, the picture uncovered';
    try {
      await withPage(base, '/chargefield.html?still&mute&seed=1', async (page, errors) => {
        const count = await untilWaiting(page, 0);
        await page.tap(selector('F10'));
        await untilWaiting(page, count);
        const problems = [];
        for (const button of await page.$$('#keys button')) {
          if (!(await reachable(page, button))) {
            problems.push(`"${(await button.textContent()).trim()}" cannot be reached`);
          }
        }
        const picture = await page.locator('#picture').boundingBox();
        const keys = await page.locator('#keys').boundingBox();
        if (overlap(picture, keys)) problems.push('the buttons cover the picture');
        if (picture.y < 0 || picture.y + picture.height > viewport.height + 0.5 ||
            picture.width < 0.5 * viewport.width) {
          problems.push(`picture ${picture.width}x${picture.height} at ${picture.x},${picture.y}`);
        }
        const scrolled = await page.evaluate(() => window.scrollY);
        if (scrolled) problems.push(`the page scrolled by ${scrolled} px`);
        report(name, problems.join('; ') || (errors.length ? errors.join('; ') : null));
      }, {hasTouch: true, isMobile: true, viewport});
    } catch (error) {
      report(name, error.message);
    }
  }

  // The hint to click into the picture: gone while the picture has the
  // keyboard, back when it loses it, gone again after a click.
  const hintName = 'the hint to click into the picture shows only while the keys do not arrive';
  try {
    await withPage(base, '/oscillo.html?still&mute&seed=1', async (page, errors) => {
      await untilWaiting(page, 0);
      const hint = () => page.evaluate(() => document.getElementById('status').textContent);
      const problems = [];
      await page.waitForTimeout(100);
      if (await hint()) problems.push(`with the picture focused: "${await hint()}"`);
      await page.evaluate(() => document.activeElement.blur());
      await page.waitForFunction(() => /Klicken Sie in das Bild/.test(
          document.getElementById('status').textContent), null, {timeout: 5000})
          .catch(() => problems.push('no hint without the focus'));
      await page.click('#screen');
      await page.waitForTimeout(100);
      if (await hint()) problems.push(`after a click into the picture: "${await hint()}"`);
      await press(page, 'Enter');
      report(hintName, problems.join('; ') || (errors.length ? errors.join('; ') : null));
    });
  } catch (error) {
    report(hintName, error.message);
  }
}
