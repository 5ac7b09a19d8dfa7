// Browser tests of the picture: at projector, laptop, full-HD and tablet
// sizes it fills at least 90 % of the width or height that the page's bar
// and the program's buttons (at most a quarter of the window's height, on
// an upright tablet 40 %) leave it, with square pixels, sharp (the frame enlarged pixel by pixel),
// also in full screen; the picture button downloads the headless snapshot
// enlarged by a whole number without disturbing the program. run.mjs
// passes its helpers in.
import fs from 'node:fs';
import path from 'node:path';

const kViewports = [[1024, 768], [1280, 800], [1366, 768], [1920, 1080], [768, 1024]];
// One screen of each kind: text, 16-colour graphics, mode 13h.
const kScreens = [
  {program: 'oscillo', script: [], size: [720, 400]},
  {program: 'waves', script: ['Enter', 'F1'], size: [640, 350]},
  {program: 'chargefield', script: ['F10'], size: [320, 200]},
];

// The shown picture's size, the canvases' sizes and a sample of pixels
// that must be the frame's pixels enlarged by a whole number.
export async function measurePicture(page) {
  // Two frames: the resize observer ran and the page was laid out.
  await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(
      () => requestAnimationFrame(resolve))));
  return page.evaluate(() => {
    const screen = document.getElementById('screen');
    const picture = document.getElementById('picture');
    const box = picture.getBoundingClientRect();
    const screenBox = screen.getBoundingClientRect();
    const k = picture.width / screen.width;
    const frame = screen.getContext('2d').getImageData(0, 0, screen.width, screen.height).data;
    const big = picture.getContext('2d').getImageData(0, 0, picture.width, picture.height).data;
    let unsharp = 0;
    for (let y = 0; y < screen.height; y += 7) {
      for (let x = 0; x < screen.width; x += 5) {
        const from = (y * screen.width + x) * 4;
        for (const [dx, dy] of [[0, 0], [k - 1, k - 1]]) {
          const to = ((y * k + dy) * picture.width + x * k + dx) * 4;
          for (let c = 0; c < 3; ++c) unsharp += frame[from + c] !== big[to + c] ? 1 : 0;
        }
      }
    }
    return {
      width: box.width, height: box.height, left: box.left, top: box.top,
      screenMatches: screenBox.width === box.width && screenBox.height === box.height &&
                     screenBox.left === box.left && screenBox.top === box.top,
      frame: [screen.width, screen.height], enlarge: k, unsharp,
      window: [window.innerWidth, window.innerHeight],
      area: (({left, top, width, height}) => ({left, top, width, height}))(
          document.getElementById('display').getBoundingClientRect()),
      keys: document.getElementById('keys').getBoundingClientRect().height,
    };
  });
}

// What is wrong with a saved picture against the headless snapshot: it
// must be the text screen's 720 x 400 pixels, each a square of 2 x 2.
export function enlargedPictureProblems(saved, snapshot) {
  if (saved.width !== 1440 || saved.height !== 800) {
    return [`the picture is ${saved.width}x${saved.height}`];
  }
  let differing = 0;
  for (let y = 0; y < saved.height; ++y) {
    for (let x = 0; x < saved.width; ++x) {
      const big = (y * saved.width + x) * 4;
      const small = ((y >> 1) * snapshot.width + (x >> 1)) * 4;
      for (let c = 0; c < 3; ++c) differing += saved.pixels[big + c] !== snapshot.pixels[small + c];
    }
  }
  return differing ? [`${differing} channel values differ from the snapshot doubled`] : [];
}

// The picture in the area the page leaves it (the display).
export function checkPicture(shown, [frameWidth, frameHeight]) {
  const {left: areaLeft, top: areaTop, width: viewWidth, height: viewHeight} = shown.area;
  const problems = [];
  if (shown.frame[0] !== frameWidth || shown.frame[1] !== frameHeight) {
    problems.push(`frame ${shown.frame.join('x')}, expected ${frameWidth}x${frameHeight}`);
  }
  if (shown.width < 0.9 * viewWidth && shown.height < 0.9 * viewHeight) {
    problems.push(`picture ${shown.width}x${shown.height} uses less than 90 % of ` +
                  `${viewWidth}x${viewHeight} left for it`);
  }
  if (shown.left < areaLeft - 0.5 || shown.top < areaTop - 0.5 ||
      shown.left + shown.width > areaLeft + viewWidth + 0.5 ||
      shown.top + shown.height > areaTop + viewHeight + 0.5) {
    problems.push(`picture at ${shown.left},${shown.top} leaves its area`);
  }
  // Across, the buttons leave the picture most of the height; upright,
  // where the picture is limited by the width, they may take up to the
  // page's limit of 40 %.
  const keysShare = shown.window[0] >= shown.window[1] ? 0.25 : 0.4;
  if (shown.keys > keysShare * shown.window[1]) {
    problems.push(`the buttons take ${shown.keys} px of ${shown.window[1]}`);
  }
  // Square pixels: the shape of the frame, up to the rounding of one side.
  if (Math.abs(shown.width * frameHeight - shown.height * frameWidth) > frameWidth) {
    problems.push(`picture ${shown.width}x${shown.height} is not of the frame's shape`);
  }
  if (!Number.isInteger(shown.enlarge) || shown.frame[0] * shown.enlarge < shown.width ||
      shown.unsharp) {
    problems.push(`not sharp: enlarged ${shown.enlarge}, ${shown.unsharp} pixels mixed`);
  }
  if (!shown.screenMatches) problems.push('the page canvas does not lie on the picture');
  return problems;
}

export async function scalingTests(base, {withPage, untilWaiting, press, report, runHeadless, decodePng}) {
  for (const {program, script, size} of kScreens) {
    const name = `${program} ${size.join('x')}: picture size and shape at five window sizes`;
    try {
      await withPage(base, `/${program}.html?still&mute&seed=1`, async (page, errors) => {
        let count = await untilWaiting(page, 0);
        for (const key of script) {
          await press(page, key);
          count = await untilWaiting(page, count);
        }
        const problems = [];
        for (const viewport of kViewports) {
          await page.setViewportSize({width: viewport[0], height: viewport[1]});
          const shown = await measurePicture(page);
          problems.push(...checkPicture(shown, size).map((p) => `${viewport.join('x')}: ${p}`));
        }
        report(name, problems.join('; ') || (errors.length ? errors.join('; ') : null));
      });
    } catch (error) {
      report(name, error.message);
    }
  }

  const fullName = 'the full-screen button gives the picture the whole screen beside the buttons';
  try {
    await withPage(base, '/oscillo.html?still&mute&seed=1', async (page, errors) => {
      await untilWaiting(page, 0);
      await page.setViewportSize({width: 1280, height: 800});
      await page.click('#fullscreen');
      await page.waitForFunction(() => document.fullscreenElement !== null, null, {timeout: 5000});
      const shown = await measurePicture(page);
      const problems = checkPicture(shown, [720, 400]);
      // Without the page's bar, the display and the buttons are the screen.
      if (shown.area.top !== 0 || shown.area.width !== shown.window[0] ||
          shown.area.height + shown.keys < shown.window[1] - 1) {
        problems.push(`the display is ${shown.area.width}x${shown.area.height} at ${shown.area.top}` +
                      ` above ${shown.keys} px of buttons`);
      }
      report(fullName, problems.join('; ') || (errors.length ? errors.join('; ') : null));
    });
  } catch (error) {
    report(fullName, error.message);
  }

  const saveName = 'the picture button downloads the headless snapshot doubled to 1440x800 and ' +
                   'leaves the program alone';
  try {
    const keys = ['Enter', '7', 'Enter'];
    const dir = runHeadless('oscillo', 'Enter "7" Enter');
    await withPage(base, '/oscillo.html?still&mute&seed=1', async (page, errors) => {
      let count = await untilWaiting(page, 0);
      for (const key of keys) {
        await press(page, key);
        count = await untilWaiting(page, count);
      }
      const before = await page.evaluate(() => document.getElementById('screen').toDataURL());
      const [download] = await Promise.all([page.waitForEvent('download'), page.click('#save-picture')]);
      const file = path.join(dir, 'download.png');
      await download.saveAs(file);
      const problems = [];
      if (!/^oscillo-\d{4}-\d\d-\d\d-\d\d-\d\d-\d\d\.png$/.test(download.suggestedFilename())) {
        problems.push(`named ${download.suggestedFilename()}`);
      }
      problems.push(...enlargedPictureProblems(decodePng(file), decodePng(path.join(dir, 'final.png'))));
      const after = await page.evaluate(() => document.getElementById('screen').toDataURL());
      if (after !== before) problems.push('the screen changed');
      const waiting = await page.evaluate(() => window.sim.waiting && window.sim.queue.length === 0);
      if (!waiting) problems.push('the program got a key');
      report(saveName, problems.join('; ') || (errors.length ? errors.join('; ') : null));
    });
    fs.rmSync(dir, {recursive: true, force: true});
  } catch (error) {
    report(saveName, error.message);
  }
}
