// Browser tests of the prepared experiments and shared links: each
// experiment's page starts with its settings (the same screen as the
// headless program with the experiment's files), also from disk; the start
// page links them; "Link teilen" gives a link with only what differs from
// the defaults and a QR code, at least 60 % of the window high, that reads
// back (jsqr) as the link; a shared link opened in a fresh browser starts
// with the shared values while the settings that browser had saved stay
// byte for byte, what is changed under the link is kept for it, and
// "&neu" starts it afresh; from disk the button says that a link needs a
// web server. run.mjs passes its
// helpers in.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

import jsQR from 'jsqr';

const kProgramList = new URL('../../programs/list.txt', import.meta.url);
// What each program's screen should show of its experiment.
const kScripts = {oscillo: '', franckhertz: '', waves: 'F1 Space Space', chargefield: 'F10'};
const kScriptOf = {'waves/teilchen-laengs': 'F2 Space Space'};
const kQuiet = 'still&mute&seed=1';

// The experiments as the build made them (build/versuche/<program>/).
function experimentsOf(nativeBuild, program) {
  const folder = path.join(nativeBuild, 'versuche', program);
  const listing = path.join(folder, 'versuche.txt');
  if (!fs.existsSync(listing)) return [];
  const experiments = [];
  for (const line of fs.readFileSync(listing, 'utf8').split(/\r?\n/)) {
    const block = /^\[(.+)\]$/.exec(line);
    if (block) experiments.push({name: block[1], files: {}});
    const title = /^title=(.*)$/.exec(line);
    if (title && experiments.length) experiments[experiments.length - 1].title = title[1];
  }
  for (const experiment of experiments) {
    for (const name of fs.readdirSync(path.join(folder, experiment.name))) {
      experiment.files[name] = fs.readFileSync(path.join(folder, experiment.name, name));
    }
  }
  return experiments;
}

// The settings file of a database of IDBFS (the page's storage), as its
// bytes; null when there is none.
async function storedFile(page, database, file) {
  return page.evaluate(([database, file]) => new Promise((resolve, reject) => {
    indexedDB.databases().then((known) => {
      if (!known.some((d) => d.name === database)) {
        resolve(null);
        return;
      }
      const open = indexedDB.open(database);
      open.onerror = () => reject(open.error);
      open.onsuccess = () => {
        const db = open.result;
        const get = db.transaction('FILE_DATA').objectStore('FILE_DATA').get(file);
        get.onsuccess = () => {
          db.close();
          resolve(get.result && get.result.contents ? Array.from(get.result.contents) : null);
        };
        get.onerror = () => reject(get.error);
      };
    });
  }), [database, file]);
}

export async function lessonTests(base, helpers) {
  const {withContext, openPage, untilWaiting, press, presses, report, runHeadless, decodePng,
         canvasPixels, compareWithSnapshot, siteDir, nativeBuild} = helpers;
  const programs = fs.readFileSync(kProgramList, 'utf8').split(/\r?\n/)
      .map((line) => /^\[(.+)\]$/.exec(line)).filter(Boolean).map((match) => match[1]);

  // The headless program in a directory with the page's files and the
  // experiment's files.
  function headlessWith(program, files, script) {
    const dir = fs.mkdtempSync(path.join(os.tmpdir(), `sim-${program}-lesson-`));
    for (const from of [path.join(nativeBuild, 'bgi'), path.join(nativeBuild, 'web-initial', program)]) {
      if (!fs.existsSync(from)) continue;
      for (const name of fs.readdirSync(from)) fs.copyFileSync(path.join(from, name), path.join(dir, name));
    }
    for (const [name, bytes] of Object.entries(files)) fs.writeFileSync(path.join(dir, name), bytes);
    return runHeadless(program, script, dir);
  }

  // Types a script into a page, waiting for the program after each key;
  // with `ends`, the last key ends the program and its files are stored.
  async function type(page, script, ends = false) {
    const keys = presses(script);
    let count = await untilWaiting(page, 0);
    for (const [i, key] of keys.entries()) {
      await press(page, key);
      if (ends && i === keys.length - 1) {
        await page.waitForFunction(() => window.sim.ended !== null && !window.sim.syncPending(),
                                   null, {timeout: 20000});
      } else {
        count = await untilWaiting(page, count);
      }
    }
  }

  // The page shows what the headless program shows with these files.
  async function sameScreen(page, program, files, script) {
    const dir = headlessWith(program, files, script);
    try {
      await type(page, script);
      return compareWithSnapshot(await canvasPixels(page), path.join(dir, 'final.png'));
    } finally {
      fs.rmSync(dir, {recursive: true, force: true});
    }
  }

  const scriptFor = (program, name) => kScriptOf[`${program}/${name}`] ?? kScripts[program] ?? '';

  // Each experiment's page starts with the experiment's settings and says
  // which experiment it is.
  for (const program of programs) {
    for (const experiment of experimentsOf(nativeBuild, program)) {
      const name = `${program}.html?versuch=${experiment.name} starts with the experiment's settings`;
      try {
        await withContext(async (context) => {
          const errors = [];
          const page = await openPage(context, `${base}/${program}.html?versuch=${experiment.name}&${kQuiet}`,
                                      errors);
          await page.focus('#screen');
          const problem = await sameScreen(page, program, experiment.files, scriptFor(program, experiment.name));
          const note = await page.textContent('#lesson-note');
          report(name, problem || (!note.includes(`Versuch „${experiment.title}“`) ? `note: ${note}`
                       : errors.length ? errors.join('; ') : null));
        });
      } catch (error) {
        report(name, error.message);
      }
    }
  }

  // From disk too (the single files); there "Link teilen" says that a
  // link needs a web server, and shows neither link nor QR code.
  {
    const name = 'an experiment from disk starts with its settings; "Link teilen" there needs a web server';
    try {
      const [experiment] = experimentsOf(nativeBuild, 'oscillo');
      await withContext(async (context) => {
        const errors = [];
        const page = await openPage(context, `file://${siteDir}/offline/oscillo.html?versuch=` +
                                    `${experiment.name}&${kQuiet}`, errors);
        await page.focus('#screen');
        const problem = await sameScreen(page, 'oscillo', experiment.files, '');
        await page.click('#share');
        const message = await page.textContent('#share-message');
        const linkShown = await page.isVisible('#share-link');
        const codes = await page.locator('#share-qr svg').count();
        report(name, problem || (!/Webserver/.test(message) ? `message: ${message}`
                     : linkShown || codes ? 'a link or QR code is shown from disk'
                     : errors.length ? errors.join('; ') : null));
      });
    } catch (error) {
      report(name, error.message);
    }
  }

  // The start page lists each program's experiments, each a link to it.
  {
    const name = 'the start page links every experiment';
    try {
      await withContext(async (context) => {
        const errors = [];
        const page = await openPage(context, `${base}/index.html`, errors);
        const problems = [];
        for (const program of programs) {
          const wanted = experimentsOf(nativeBuild, program).map((e) => `${program}.html?versuch=${e.name}`);
          const shown = await page.$$eval(`#${program} .lessons a`, (links) => links.map((a) => a.getAttribute('href')));
          if (shown.join() !== wanted.join()) problems.push(`${program}: ${shown.join(' ')}`);
        }
        report(name, problems.join('; ') || (errors.length ? errors.join('; ') : null));
      });
    } catch (error) {
      report(name, error.message);
    }
  }

  // The teacher's link: only what differs from the defaults, and a QR code
  // of it at least 60 % of the window high that reads back as the link.
  const [beats] = experimentsOf(nativeBuild, 'oscillo');
  let link = null;
  {
    const name = '"Link teilen" gives the differing values and a QR code that reads back as the link';
    try {
      await withContext(async (context) => {
        const errors = [];
        const page = await openPage(context, `${base}/oscillo.html?versuch=${beats.name}&${kQuiet}`, errors);
        await untilWaiting(page, 0);
        await page.click('#share');
        link = await page.inputValue('#share-link');
        const qr = page.locator('#share-qr svg');
        await qr.waitFor({timeout: 20000});
        const box = await qr.boundingBox();
        const height = await page.evaluate(() => window.innerHeight);
        const shot = decodePng(await qr.screenshot());
        const read = jsQR(new Uint8ClampedArray(shot.pixels), shot.width, shot.height);
        const expected = `${base}/oscillo.html?geteilt=Periode1:10,Periode2:11,Amplitude1:60,Amplitude2:60`;
        report(name, link !== expected ? `link ${link}, expected ${expected}`
                     : box.height < 0.6 * height ? `QR code ${box.height} px high in a window of ${height}`
                     : !read ? 'the QR code does not read'
                     : read.data !== link ? `the QR code reads ${read.data}`
                     : errors.length ? errors.join('; ') : null);
      });
    } catch (error) {
      report(name, error.message);
    }
  }

  // A student's browser with settings of its own opens the link: the
  // program starts with the shared values, the student's saved settings
  // stay byte for byte, a change under the link is kept for the link until
  // "Neu beginnen" (&neu) starts it afresh.
  {
    const name = 'a shared link starts with its values and leaves the saved settings byte for byte';
    try {
      if (!link) throw new Error('no link from the test before');
      await withContext(async (context) => {
        const errors = [];
        const own = `${base}/oscillo.html?${kQuiet}`;
        let page = await openPage(context, own, errors);
        await page.focus('#screen');
        await type(page, '"7" Enter Esc', true);
        const saved = await storedFile(page, '/sim/oscillo', '/sim/oscillo/Wippo.ini');
        if (!saved || !Buffer.from(saved).toString('latin1').includes('Periode1= 7.0')) {
          throw new Error(`own settings not saved: ${saved && Buffer.from(saved).toString('latin1')}`);
        }
        await page.close();
        page = await openPage(context, `${link}&${kQuiet}`, errors);
        await page.focus('#screen');
        const problem = await sameScreen(page, 'oscillo', beats.files, '');
        const note = await page.textContent('#lesson-note');
        await type(page, '"9" Enter Esc', true);
        const after = await storedFile(page, '/sim/oscillo', '/sim/oscillo/Wippo.ini');
        // Nothing of the link's files in the own settings' database.
        const ownPaths = await page.evaluate(() => new Promise((resolve) => {
          const request = indexedDB.open('/sim/oscillo');
          request.onsuccess = () => {
            const keys = request.result.transaction(['FILE_DATA']).objectStore('FILE_DATA').getAllKeys();
            keys.onsuccess = () => {
              request.result.close();
              resolve(keys.result.map(String));
            };
          };
          request.onerror = () => resolve([]);
        }));
        await page.close();
        page = await openPage(context, `${link}&${kQuiet}`, errors);
        await page.focus('#screen');
        await untilWaiting(page, 0);
        const kept = await page.evaluate(() => new TextDecoder('latin1').decode(
            Module.FS.readFile(window.sim.home + '/Wippo.ini')));
        // "Neu beginnen": the link's values again, the address without "neu".
        await page.close();
        page = await openPage(context, `${link}&neu&${kQuiet}`, errors);
        await untilWaiting(page, 0);
        const afresh = await page.evaluate(() => new TextDecoder('latin1').decode(
            Module.FS.readFile(window.sim.home + '/Wippo.ini')));
        const address = page.url();
        report(name, problem ||
               (!note.includes('Geteilter Versuch – Ihre eigenen Einstellungen bleiben unverändert')
                    ? `note: ${note}`
                : !after || Buffer.compare(Buffer.from(after), Buffer.from(saved)) !== 0
                    ? 'the saved settings changed'
                : ownPaths.some((stored) => stored.includes('/Geteilt/'))
                    ? `the link's files went into the own database: ${ownPaths.join(', ')}`
                : !kept.includes('Periode1= 9.0') ? `the link's change is not kept: ${kept}`
                : !afresh.includes('Periode1=10\r') ? `"neu" does not start afresh: ${afresh}`
                : /[?&]neu\b/.test(address) ? `the address keeps "neu": ${address}`
                : errors.length ? errors.join('; ') : null));
      });
    } catch (error) {
      report(name, error.message);
    }
  }

  // Every program's link carries its experiment whole: the link opened in
  // a fresh browser shows what the experiment's page shows.
  for (const program of programs) {
    const experiments = experimentsOf(nativeBuild, program);
    const experiment = experiments[experiments.length > 1 ? 1 : 0];
    if (!experiment) continue;
    const name = `${program}: the link of the experiment ${experiment.name} shows the experiment`;
    try {
      let programLink = null;
      await withContext(async (context) => {
        const page = await openPage(context, `${base}/${program}.html?versuch=${experiment.name}&${kQuiet}`, []);
        await untilWaiting(page, 0);
        programLink = await page.evaluate(() => window.sim.shareLink());
      });
      await withContext(async (context) => {
        const errors = [];
        const page = await openPage(context, `${programLink}&${kQuiet}`, errors);
        await page.focus('#screen');
        const problem = await sameScreen(page, program, experiment.files, scriptFor(program, experiment.name));
        report(name, problem ? `${problem} (${programLink})` : errors.length ? errors.join('; ') : null);
      });
    } catch (error) {
      report(name, error.message);
    }
  }
}
