// The web version tested as a person would use it: the built site is served
// on 127.0.0.1, headless Chromium opens the page, the keys are typed through
// the browser's keyboard (and an input method) or tapped on the page's
// keypad, and the canvas's pixels are compared with the headless native
// run's pictures for the same seed and keys: they must be identical. The
// traces must tell the same story too. What the page shows in real pixels is
// compared with the native scaler's output for the same area.
//
//   node web_e2e.mjs SITE_DIR LOCUS SCALER WORK_DIR SOURCE_DIR [CHROMIUM]
//
// SITE_DIR is the built site (build/web/site), LOCUS the native executable,
// SCALER the native scaler's tool (locus_scaled_picture), WORK_DIR receives
// the screenshots and the pictures of any mismatch, SOURCE_DIR is the source
// tree (for web/serve.sh and the service worker's generator). Exits with 77,
// which CTest counts as skipped, when the site or playwright-core is missing.

import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { test, before, after } from 'node:test';
import { fileURLToPath, pathToFileURL } from 'node:url';

import {
  crop, decodePng, differingPixels, fetchedTwice, listensOnAllAddresses, nativeReference,
  serveFolder, startServerOnAnyPort, story,
  withUtf8Locale, writePng,
} from './harness.mjs';

const [siteDir, locus, scaler, workDir, sourceDir, chromiumPath = '/usr/bin/chromium'] = process.argv.slice(2);
const SkipStatus = 77;
if (!siteDir || !locus || !scaler || !workDir || !sourceDir) {
  console.error('usage: node web_e2e.mjs SITE_DIR LOCUS SCALER WORK_DIR SOURCE_DIR [CHROMIUM]');
  process.exit(2);
}
if (!fs.existsSync(path.join(siteDir, 'locus.wasm'))) {
  console.log(`skipped: no web build in ${siteDir} (the web-test preset's; ./dev.sh test builds it)`);
  process.exit(SkipStatus);
}
let chromium;
try {
  ({ chromium } = await import('playwright-core'));
} catch {
  const here = path.dirname(fileURLToPath(import.meta.url));
  console.log(`skipped: playwright-core is not installed (npm ci --prefix ${here})`);
  process.exit(SkipStatus);
}

const Seed = 5;
// Virtual time runs this many times as fast as the wall clock; the pictures
// do not depend on it.
const Speed = 10;
const Width = 640;
const Height = 430;
const Caption = '軌跡 ― 等しい距離にある点の集合';
const TimeoutMs = 60000;
// The devices of a class: tablets held either way, and a Chromebook.
const Devices = {
  'ipad-landscape': { viewport: { width: 1024, height: 768 }, deviceScaleFactor: 2, hasTouch: true, isMobile: true },
  'ipad-portrait': { viewport: { width: 768, height: 1024 }, deviceScaleFactor: 2, hasTouch: true, isMobile: true },
  chromebook: { viewport: { width: 1366, height: 768 }, deviceScaleFactor: 1, hasTouch: true },
};

fs.rmSync(workDir, { recursive: true, force: true });
fs.mkdirSync(workDir, { recursive: true });

// --- The native headless run and the native scaler: the reference. ---

const native = nativeReference({ locus, scaler, workDir, seed: Seed });
const nativeRun = native.run;
const nativeArea = native.area;

// --- The page. ---

let server;
let browser;
let origin;

before(async () => {
  server = await serveFolder(siteDir);
  origin = server.origin;
  browser = await chromium.launch({
    executablePath: chromiumPath,
    args: ['--disable-gpu', '--no-first-run', '--no-default-browser-check', '--disable-extensions'],
    env: withUtf8Locale(),
  });
});

after(async () => {
  await browser?.close();
  await server?.close();
});

async function newPage(context, url) {
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (error) => errors.push(error.message));
  page.errors = errors;
  if (url) {
    await page.goto(url);
  }
  return page;
}

async function openPage(query, options = { viewport: { width: 1280, height: 720 }, deviceScaleFactor: 1 }) {
  // The service worker stays out of these runs; the offline test has its own.
  const context = await browser.newContext({ ...options, serviceWorkers: 'block' });
  // The page reaches nothing but the server here.
  await context.route('**/*', (route) =>
    route.request().url().startsWith(origin) ? route.continue() : route.abort());
  const page = await newPage(context, `${origin}/?${query}`);
  await waitReady(page);
  return page;
}

function state(page) {
  return page.evaluate(() => window.locusState());
}

// Until the program waits for a key with nothing left to read and its
// picture shown.
async function waitReady(page) {
  await page.waitForFunction(() => window.locusState && window.locusState().ready, null, { timeout: TimeoutMs });
}

// Keys one at a time, each when the program waits for it, as the headless
// runner delivers a script's keys.
async function typeKeys(page, keys) {
  for (const key of keys) {
    await waitReady(page);
    await page.keyboard.press(key);
  }
  await waitReady(page);
}

// A tap on the keypad's button for the key (its data-key), at once: a
// finger on the button's middle, without the checks that page.tap makes
// first (they take a few frames, and a key meant for a demonstration's wait
// would come too late).
async function tap(page, key) {
  if (!page.keypadCentres) {
    page.keypadCentres = await page.evaluate(() => Object.fromEntries(
      Array.from(document.querySelectorAll('#locus-keypad [data-key]'), (button) => {
        const box = button.getBoundingClientRect();
        return [button.dataset.key, [box.left + box.width / 2, box.top + box.height / 2]];
      })));
  }
  const [x, y] = page.keypadCentres[key];
  await page.touchscreen.tap(x, y);
}

// Keys tapped on the keypad, each when the program waits for it.
async function tapKeys(page, keys) {
  for (const key of keys) {
    await waitReady(page);
    await tap(page, key);
  }
  await waitReady(page);
}

// The program's own picture, which it draws into the page's hidden canvas
// when asked, as for 画像を保存.
async function canvasPicture(page) {
  const base64 = await page.evaluate(([width, height]) => new Promise((resolve) => {
    window.LocusWeb.takePicture((canvas) => {
      const rgba = canvas.getContext('2d').getImageData(0, 0, width, height).data;
      let text = '';
      for (let i = 0; i < rgba.length; i += 4) {
        text += String.fromCharCode(rgba[i], rgba[i + 1], rgba[i + 2]);
      }
      resolve(btoa(text));
    });
  }), [Width, Height]);
  return { width: Width, height: Height, rgb: Buffer.from(base64, 'base64') };
}

async function expectNativePicture(page, name, expected) {
  const actual = await canvasPicture(page);
  const differing = differingPixels(actual, expected.picture);
  if (differing !== 0) {
    writePng(path.join(workDir, `${name}.actual.png`), actual);
    fs.writeFileSync(path.join(workDir, `${name}.actual.jsonl`), (await state(page)).trace.map((line) => `${line}\n`).join(''));
  }
  assert.equal(differing, 0, `${name}: ${differing} pixels differ from the native picture (see ${workDir})`);
}

// The page's trace so far against the native run's, which ends where its
// script ran out.
async function expectNativeStory(page, name, expected) {
  const native = story(expected.trace);
  if (native.at(-1) === JSON.stringify({ event: 'end', reason: 'script' })) {
    native.pop();
  }
  assert.deepEqual(story((await state(page)).trace), native, `${name}: the events differ from the native run's`);
}

// The stage as the screen shows it, in real pixels, against the native
// scaler's output for the same area and the native run's picture.
async function expectNativeStage(page, name, expected, fit = 'sharp') {
  const { view } = await state(page);
  const stage = await page.evaluate(() => {
    const box = document.getElementById('locus-stage').getBoundingClientRect();
    return { left: box.left, top: box.top };
  });
  const left = Math.ceil(stage.left * view.ratio - 1e-6);
  const top = Math.ceil(stage.top * view.ratio - 1e-6);
  const file = path.join(workDir, `${name}.screen.png`);
  await page.screenshot({ path: file });
  const actual = crop(decodePng(file), left, top, view.areaWidthPx, view.areaHeightPx);
  const reference = nativeArea(expected.picture, view.areaWidthPx, view.areaHeightPx, fit);
  const differing = differingPixels(actual, reference);
  if (differing !== 0) {
    writePng(path.join(workDir, `${name}.stage.actual.png`), actual);
    writePng(path.join(workDir, `${name}.stage.expected.png`), reference);
  }
  assert.equal(differing, 0,
    `${name}: ${differing} real pixels of the ${view.areaWidthPx}x${view.areaHeightPx} stage differ from the native scaler's`);
  return view;
}

// While the program waits for a key and its picture is shown, the page
// sleeps with no timer and no animation frame: nothing wakes it but input.
// (The page is ready only at the pump right before that sleep, and the test
// looks between the browser's turns, so the program is in that sleep now.)
async function expectSleepingUntilInput(page, where) {
  const first = await state(page);
  assert.equal(first.sleeping, 'blocked', `${where}: the page sleeps until something happens`);
  await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
  const second = await state(page);
  assert.equal(second.wakeups, first.wakeups, `${where}: two frames of the display woke nothing`);
  assert.equal(second.sleeping, 'blocked');
}

test('the menu and the two-point lesson: a distance, a paused demonstration step, the end prompt', async () => {
  const page = await openPage(`seed=${Seed}&speed=${Speed}&trace`);
  // Records, after the page's own handler, which key presses it kept from
  // the browser.
  await page.evaluate(() => {
    window.keptFromBrowser = [];
    window.addEventListener('keydown', (event) => window.keptFromBrowser.push([event.key, event.defaultPrevented]));
  });
  assert.equal(await page.title(), Caption);
  await expectNativePicture(page, 'menu', nativeRun('menu', ''));
  await expectSleepingUntilInput(page, 'the menu');

  await typeKeys(page, ['x', '1']);
  await expectNativePicture(page, 'two-point-figure', nativeRun('two-point-figure', 'x1'));

  // A slip corrected with Backspace, then the construction to its pause.
  let keys = 'x19{BS}8{Enter}';
  await typeKeys(page, ['9', 'Backspace', '8', 'Enter']);
  let native = nativeRun('two-point-distance', keys);
  await expectNativePicture(page, 'two-point-distance', native);
  await expectSleepingUntilInput(page, 'after a construction');
  await expectNativeStory(page, 'two-point-distance', native);

  // The demonstration, paused by F1 in the wait of its sixth step.
  await typeKeys(page, ['Enter', '0']);
  await page.evaluate(() => window.locusTest.waitAfterNextKey(1.1));
  await page.keyboard.press('Enter');
  await page.keyboard.press('F1');
  await waitReady(page);
  keys += '{Enter}0{Enter}{wait 1.1}{F1}';
  native = nativeRun('two-point-paused', keys);
  assert.ok(native.trace.some((line) => line.includes('"event":"pause"')), 'the native run pauses');
  await expectNativePicture(page, 'two-point-paused', native);
  await expectSleepingUntilInput(page, 'a paused demonstration');
  await expectNativeStory(page, 'two-point-paused', native);

  // Going on to the end prompt, and back to the menu.
  keys += '{Enter}';
  await typeKeys(page, ['Enter']);
  native = nativeRun('two-point-end-prompt', keys);
  await expectNativePicture(page, 'two-point-end-prompt', native);
  keys += '9';
  await typeKeys(page, ['9']);
  native = nativeRun('two-point-back-to-menu', keys);
  await expectNativePicture(page, 'two-point-back-to-menu', native);
  await expectNativeStory(page, 'two-point-back-to-menu', native);
  const beeps = native.trace.filter((line) => line.includes('"event":"beep"')).length;
  assert.ok(beeps >= 2);
  assert.equal((await state(page)).beeps, beeps, 'the page beeped as often as the native run');

  const kept = await page.evaluate(() => window.keptFromBrowser);
  for (const key of ['F1', 'Backspace', 'Enter', '1']) {
    const presses = kept.filter(([name]) => name === key);
    assert.ok(presses.length > 0 && presses.every(([, prevented]) => prevented), `${key} is kept from the browser`);
  }
  const current = await state(page);
  assert.equal(current.audio, 'running', 'the first key started the sound');
  assert.equal(current.beepsPlayed, current.beeps, 'every beep was played');
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

test('the two-line lesson: a distance typed through an input method, the whole demonstration, the end', async () => {
  const page = await openPage(`seed=${Seed}&speed=${Speed}&trace`);
  await typeKeys(page, ['2']);
  await expectNativePicture(page, 'two-line-figure', nativeRun('two-line-figure', '2'));

  // A full-width ５ composed and committed by an input method.
  const session = await page.context().newCDPSession(page);
  await session.send('Input.imeSetComposition', { text: '５', selectionStart: 1, selectionEnd: 1 });
  await session.send('Input.insertText', { text: '５' });
  await typeKeys(page, ['Enter']);
  let native = nativeRun('two-line-distance', '2５{Enter}');
  await expectNativePicture(page, 'two-line-distance', native);
  await expectNativeStory(page, 'two-line-distance', native);

  await typeKeys(page, ['Enter', '0', 'Enter']);
  const endPrompt = nativeRun('two-line-end-prompt', '2５{Enter}{Enter}0{Enter}');

  // 1 ends the program; the page says so. Its last picture, the end
  // prompt's, is asked for only now, with no program left to draw it: the
  // run's end left it on the hidden canvas (画像を保存 takes it from there).
  await page.keyboard.press('1');
  await page.waitForFunction(() => window.locusState().ended, null, { timeout: TimeoutMs });
  await expectNativePicture(page, 'two-line-end-prompt', endPrompt);
  native = nativeRun('two-line-ended', '2５{Enter}{Enter}0{Enter}1');
  await expectNativeStory(page, 'two-line-ended', native);
  assert.equal((await state(page)).status, 0);
  assert.equal(await page.isVisible('#locus-ended'), true);
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

// The page carries the glyphs its lessons print; 漢 is among those that come
// later (glyphs.bin), held back here until the key has been typed.
test('a character typed before its glyph has come waits for it, never drawn as a box, then is drawn as natively', async () => {
  const context = await browser.newContext({
    viewport: { width: 1280, height: 720 }, deviceScaleFactor: 1, serviceWorkers: 'block',
  });
  let release = null;
  const released = new Promise((resolve) => { release = resolve; });
  await context.route('**/*', async (route) => {
    const url = route.request().url();
    if (!url.startsWith(origin)) {
      await route.abort();
      return;
    }
    if (new URL(url).pathname === '/glyphs.bin') await released;
    await route.continue();
  });
  const page = await newPage(context, `${origin}/?seed=${Seed}&trace`);
  await typeKeys(page, ['2']);
  const session = await context.newCDPSession(page);
  await session.send('Input.insertText', { text: '漢' });
  // The program looked, found no key it may take, and sleeps until the
  // glyphs come: the picture is still the figure's.
  await page.waitForFunction(() => window.locusState().glyphs === 'fetching' &&
    window.locusState().sleeping === 'blocked', null, { timeout: TimeoutMs });
  assert.equal((await state(page)).ready, false, 'a key waits');
  await expectNativePicture(page, 'glyph-waiting', nativeRun('two-line-figure', '2'));
  release();
  await waitReady(page);
  assert.equal((await state(page)).glyphs, 'done');
  await expectNativePicture(page, 'glyph-arrived', nativeRun('glyph-arrived', '2漢'));
  assert.deepEqual(page.errors, []);
  await context.close();
});

// --- What a screen reader is told. ---

// Every paragraph the live region was given, as it was added: its rows,
// which line breaks part.
async function recordSaid(page) {
  await page.evaluate(() => {
    const rows = (paragraph) => Array.from(paragraph.childNodes)
      .filter((node) => node.nodeType === Node.TEXT_NODE).map((node) => node.textContent);
    window.saidParagraphs = Array.from(document.querySelectorAll('#locus-said p'), rows);
    new MutationObserver((changes) => {
      for (const change of changes) {
        change.addedNodes.forEach((paragraph) => window.saidParagraphs.push(rows(paragraph)));
      }
    }).observe(document.getElementById('locus-said'), { childList: true });
  });
}

// What the live region was given since the count of paragraphs `from`.
async function saidSince(page, from) {
  return (await page.evaluate(() => window.saidParagraphs)).slice(from);
}

const spaced = (text) => text.replace(/\s+/g, ' ');

// Each lesson's whole pass, a step at a time: the keys typed (after a
// construction or in the demonstration the page just waits for the program
// to be ready), a phrase that the accessibility tree holds after it, and the
// paragraphs the live region was given: one a picture, its rows top to
// bottom, each row as the program printed it, without what was left standing
// beside it on the screen.
const Menu = ['１．２点から等しい距離にある点の集合', '２．２直線から等しい距離にある点の集合', '１または２の番号を入力して下さい。'];
const TwoPointPrompt = '距離を入力して下さい。（  6.3 ～  12）デモ＝０?';
const TwoLinePrompt = '直線との距離を入力して下さい。（１～１３）  デモ＝０?';
const ScreenReaderPasses = {
  'two-point': [
    { keys: [], phrase: '１．２点から等しい距離にある点の集合', said: [Menu] },
    { keys: ['1'], phrase: '距離を入力して下さい。（ 6.3 ～ 12）デモ＝０?', said: [[TwoPointPrompt]] },
    { keys: ['9'], phrase: '9', said: [['9']] },
    { keys: ['Backspace'], phrase: 'デモ＝０?', said: [[TwoPointPrompt]] },
    { keys: ['8'], phrase: '8', said: [['8']] },
    { keys: ['Enter'], phrase: 'エンターキーを押して下さい。', said: [['エンターキーを押して下さい。']] },
    { keys: ['Enter'], phrase: 'デモ＝０?', said: [[TwoPointPrompt]] },
    { keys: ['0'], phrase: '0', said: [['0']] },
    { keys: ['Enter'], wait: 0.5, phrase: '一時停止の時は、Ｆ１を押して下さい。', said: [['一時停止の時は、Ｆ１を押して下さい。'], ['終了しますか。（Ｙ＝１，Ｎ＝９）']] },
    { keys: [], phrase: '終了しますか。（Ｙ＝１，Ｎ＝９）', said: [] },
    { keys: ['9'], phrase: '２．２直線から等しい距離にある点の集合', said: [Menu] },
  ],
  'two-line': [
    { keys: ['2'], phrase: 'デモ＝０?', said: [Menu, [TwoLinePrompt]] },
    { keys: ['5'], phrase: '5', said: [['5']] },
    // While the construction is drawn, the prompt stands without its answer.
    { keys: ['Enter'], wait: 0.5, phrase: 'デモ＝０?', said: [[TwoLinePrompt], ['エンターキーを押して下さい。']] },
    { keys: [], phrase: 'エンターキーを押して下さい。', said: [] },
    { keys: ['Enter'], phrase: 'デモ＝０?', said: [[TwoLinePrompt]] },
    { keys: ['0'], phrase: '0', said: [['0']] },
    { keys: ['Enter'], wait: 0.5, phrase: '一時停止の時は、Ｆ１を押して下さい。', said: [['一時停止の時は、Ｆ１を押して下さい。'], ['終了しますか。（Ｙ＝１，Ｎ＝９）']] },
    { keys: [], phrase: '終了しますか。（Ｙ＝１，Ｎ＝９）', said: [] },
    // The end: the page's own text, said too.
    { keys: ['1'], ends: true, phrase: 'おわりました。', said: [['おわりました。もう一度はじめるときは、ページを読み込み直して下さい。']] },
  ],
};

for (const [lesson, steps] of Object.entries(ScreenReaderPasses)) {
  test(`the ${lesson} lesson's text reaches a screen reader, a paragraph a picture, as the program printed it`, async () => {
    const page = await openPage(`seed=${Seed}&speed=${Speed}`);
    await recordSaid(page);
    const region = page.locator('#locus-said');
    assert.equal(await region.getAttribute('aria-live'), 'polite');
    // No name of its own, which a screen reader would say before every row.
    assert.equal(await region.evaluate((element) => element.getAttribute('aria-label') ?? element.getAttribute('aria-labelledby')), null);
    const said = [];
    for (const [index, step] of steps.entries()) {
      const from = index === 0 ? 0 : (await page.evaluate(() => window.saidParagraphs)).length;
      if (step.wait) {
        await page.evaluate((seconds) => window.locusTest.waitAfterNextKey(seconds), step.wait);
      }
      if (step.ends) {
        await page.keyboard.press(step.keys[0]);
        await page.waitForFunction(() => window.locusState().ended, null, { timeout: TimeoutMs });
      } else {
        await typeKeys(page, step.keys);
      }
      // The paragraphs come at the program's next yield.
      await page.evaluate(() => new Promise((resolve) => setTimeout(resolve, 0)));
      const tree = spaced(await region.ariaSnapshot());
      assert.ok(tree.includes(spaced(step.phrase)), `step ${index}: ${step.phrase} in\n${tree}`);
      said.push(await saidSince(page, from));
    }
    assert.deepEqual(said, steps.map((step) => step.said));
    // A screen that stays as it is says nothing more, frame after frame.
    const count = (await page.evaluate(() => window.saidParagraphs)).length;
    await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
    assert.equal((await page.evaluate(() => window.saidParagraphs)).length, count);
    assert.deepEqual(page.errors, []);
    await page.context().close();
  });
}

// The canvas's description of the figure, as the program's events tell it,
// with the points the lesson found and drew (two for each distance of the
// two-point lesson); the stage's entry has the same description and a name
// that says what it is.
test('the canvas describes the figure of each stage and counts the points found', async () => {
  const page = await openPage(`seed=${Seed}&speed=${Speed}&trace`);
  const description = async () => {
    const id = await page.locator('#locus-view').getAttribute('aria-describedby');
    return page.locator(`#${id}`).textContent();
  };
  assert.equal(await page.locator('#locus-view').getAttribute('role'), 'img');
  assert.equal(await description(), 'メニューの画面です。');
  await typeKeys(page, ['1']);
  assert.equal(await description(), '２点Ａ，Ｂと、線分ＡＢがかかれています。見つけた点は 0 個です。');
  await typeKeys(page, ['9', 'Enter', 'Enter', '7', '.', '5', 'Enter', 'Enter', '1', '0', 'Enter']);
  const points = foundPoints((await state(page)).trace).length;
  assert.equal(points, 6);
  assert.equal(await description(), `２点Ａ，Ｂと、線分ＡＢがかかれています。見つけた点は ${points} 個です。`);
  const entry = page.getByRole('textbox', { name: /^軌跡のレッスン。.*F8 で見つけた点を音で確かめます。$/ });
  assert.equal(await entry.getAttribute('id'), 'locus-input');
  assert.equal(await entry.getAttribute('aria-describedby'), 'locus-figure-description');
  // Read once, as the figure's description, never again as a paragraph of
  // the page.
  assert.ok(!(await page.locator('#locus-stage').ariaSnapshot()).includes('見つけた点は'));
  await typeKeys(page, ['Enter', '0', 'Enter', '9', '2']);
  assert.equal(await description(), '点Ｏで交わる２直線ＯＡ，ＯＢがかかれています。見つけた点は 0 個です。');
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

// --- The found points, heard. ---

// The points the trace says were found since the last figure, in picture
// pixels as the lesson keeps them (single precision): a two-point event's
// half-chord is the pair above and below AB (y = 200) on x = AX + HANMIN + 1
// of the figure's stage event.
function foundPoints(trace) {
  let points = [];
  let bisectorX = 0;
  for (const event of trace.map((line) => JSON.parse(line))) {
    if (event.event === 'stage' && ['menu', 'two-point', 'two-line'].includes(event.stage)) {
      points = [];
      bisectorX = Math.fround(event.AX + event.HANMIN + 1);
    } else if (event.event === 'point' && event.value !== undefined) {
      points.push({ x: bisectorX, y: 200 - event.value }, { x: bisectorX, y: 200 + event.value });
    } else if (event.event === 'point') {
      points.push({ x: Math.fround(event.x), y: Math.fround(event.y) });
    }
  }
  return points;
}

// One tone per found point, left to right and climbing where they share an
// x; each later than the one before, its pan the point's place across the
// picture and its pitch higher the higher the point stands.
function expectTonesOfPoints(tones, points, where) {
  const expected = points.slice().sort((a, b) => a.x - b.x || b.y - a.y);
  assert.deepEqual(tones.map(({ x, y }) => ({ x, y })), expected, `${where}: one tone per point, in order`);
  tones.forEach((tone, i) => {
    assert.ok(Math.abs(tone.pan - (2 * tone.x / Width - 1)) < 1e-9, `${where}: the pan of ${JSON.stringify(tone)}`);
    assert.ok(tone.frequencyHz >= 220 && tone.frequencyHz <= 880, `${where}: the pitch of ${JSON.stringify(tone)}`);
    if (i > 0) {
      const before = tones[i - 1];
      assert.ok(tone.startSeconds > before.startSeconds, `${where}: tone ${i} starts after the one before`);
      assert.equal(Math.sign(tone.frequencyHz - before.frequencyHz), Math.sign(before.y - tone.y),
        `${where}: the pitches of ${JSON.stringify(before)} and ${JSON.stringify(tone)}`);
    }
  });
  assert.equal(tones[0]?.startSeconds ?? 0, 0);
}

// F8 and 音で確かめる play the plan and leave the lesson, its trace and its
// picture as they were.
async function expectTonesPlayedAlone(page, where) {
  const before = await state(page);
  const picture = await canvasPicture(page);
  await page.keyboard.press('F8');
  await page.click('#locus-tones');
  await page.waitForFunction((count) => window.locusState().tonesPlayed === count,
    before.tonesPlayed + 2 * before.tones.length, { timeout: TimeoutMs });
  await waitReady(page);
  const after = await state(page);
  assert.equal(after.tonePlays, before.tonePlays + 2, `${where}: each press plays`);
  assert.equal(after.keys, before.keys, `${where}: no key reached the lesson`);
  assert.deepEqual(after.trace, before.trace, `${where}: the trace is as it was`);
  assert.deepEqual(after.tones, before.tones, `${where}: the plan is as it was`);
  assert.equal(differingPixels(await canvasPicture(page), picture), 0, `${where}: the picture is as it was`);
}

test('音で確かめる and F8 play one tone per found point, left to right, and change nothing else', async () => {
  const page = await openPage(`seed=${Seed}&speed=${Speed}&trace`);
  const expectTones = async (where, pointEvents) => {
    const current = await state(page);
    const points = foundPoints(current.trace);
    assert.equal(points.length, pointEvents, `${where}: the points found`);
    expectTonesOfPoints(current.tones, points, where);
    return current;
  };
  await expectTones('menu', 0);
  // With nothing to hear, the page says so, and plays nothing.
  await recordSaid(page);
  await page.keyboard.press('F8');
  await page.waitForFunction(() => window.saidParagraphs.length > 1, null, { timeout: TimeoutMs });
  assert.deepEqual(await saidSince(page, 1), [['見つけた点は、まだありません。']]);
  assert.equal((await state(page)).tonesPlayed, 0);
  await typeKeys(page, ['1', '8', 'Enter', 'Enter', '1', '0', 'Enter', 'Enter', '7', 'Enter', 'Enter']);
  const twoPoint = await expectTones('two-point', 6);
  assert.equal(new Set(twoPoint.tones.map((tone) => tone.x)).size, 1, 'the perpendicular bisector stands at one place');
  assert.equal(twoPoint.tonePlays - 1 + twoPoint.tonesPlayed, 0, 'nothing plays until asked');
  await expectTonesPlayedAlone(page, 'two-point');

  // A new pass forgets the points of the one before.
  await typeKeys(page, ['0', 'Enter', '9']);
  await expectTones('menu again', 0);
  await typeKeys(page, ['2', '5', 'Enter', 'Enter', '3', 'Enter', 'Enter', '8', 'Enter', 'Enter']);
  const twoLine = await expectTones('two-line', 3);
  assert.ok(twoLine.tones.every((tone, i) => i === 0 || tone.x > twoLine.tones[i - 1].x),
    'the angle bisector moves across');
  assert.equal(twoLine.tonesPlayed, 12, 'nothing played by itself');
  await expectTonesPlayedAlone(page, 'two-line');
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

// What the tones put into the audio graph, recorded from the page's start:
// each oscillator's pitch and start time (beeps left out) and each stereo
// panner's pan, in the order they were made.
async function recordToneGraph(context) {
  await context.addInitScript(() => {
    window.toneGraph = { oscillators: [], panners: [] };
    const start = OscillatorNode.prototype.start;
    OscillatorNode.prototype.start = function (when) {
      if (this.frequency.value !== 2000) {
        window.toneGraph.oscillators.push({ frequencyHz: this.frequency.value, startSeconds: when });
      }
      return start.apply(this, arguments);
    };
    const createStereoPanner = BaseAudioContext.prototype.createStereoPanner;
    BaseAudioContext.prototype.createStereoPanner = function () {
      const panner = createStereoPanner.apply(this, arguments);
      window.toneGraph.panners.push(panner);
      return panner;
    };
  });
}

// The tones that a held F8 (its key repeating) puts into the audio graph for
// the points found: once each, a quarter of a second apart, left to right;
// the pitch 220 Hz at the picture's foot and 880 Hz at its top, even in
// octaves between (two octaves over its height); the pan -1 at its left edge and 1 at its right.
async function expectToneGraph(page, points, where) {
  await page.evaluate(() => {
    window.toneGraph.oscillators = [];
    window.toneGraph.panners = [];
  });
  const before = await state(page);
  await page.keyboard.down('F8');
  await page.keyboard.down('F8');
  await page.keyboard.down('F8');
  await page.keyboard.up('F8');
  await page.waitForFunction((count) => window.locusState().tonesPlayed >= count,
    before.tonesPlayed + points.length, { timeout: TimeoutMs });
  await waitReady(page);
  const graph = await page.evaluate(() => ({
    oscillators: window.toneGraph.oscillators,
    pans: window.toneGraph.panners.map((panner) => panner.pan.value),
  }));
  assert.equal((await state(page)).tonePlays, before.tonePlays + 1, `${where}: a held F8 plays once`);
  assert.equal(graph.oscillators.length, points.length, `${where}: one tone a point`);
  const ordered = points.slice().sort((a, b) => a.x - b.x || b.y - a.y);
  ordered.forEach((point, i) => {
    const tone = graph.oscillators[i];
    // A point beyond the picture's foot or top sounds as one on it.
    const height = Math.min(Math.max((Height - point.y) / Height, 0), 1);
    const expectedHz = 220 * 2 ** (2 * height);
    assert.ok(Math.abs(tone.frequencyHz - expectedHz) < 0.01, `${where}: tone ${i} at ${tone.frequencyHz} Hz, not ${expectedHz}`);
    assert.ok(Math.abs(tone.startSeconds - graph.oscillators[0].startSeconds - 0.25 * i) < 1e-6,
      `${where}: tone ${i} starts ${tone.startSeconds - graph.oscillators[0].startSeconds} s after the first`);
    if (graph.pans.length > 0) {
      const expectedPan = 2 * point.x / Width - 1;
      assert.ok(Math.abs(graph.pans[i] - expectedPan) < 1e-6, `${where}: tone ${i} panned ${graph.pans[i]}, not ${expectedPan}`);
    }
  });
}

test('the tones reach the audio graph at their pitches, pans and times, and a held F8 plays them once', async () => {
  const context = await browser.newContext({ viewport: { width: 1280, height: 720 }, serviceWorkers: 'block' });
  await recordToneGraph(context);
  const page = await newPage(context, `${origin}/?seed=${Seed}&speed=${Speed}&trace`);
  await waitReady(page);
  await typeKeys(page, ['1', '8', 'Enter', 'Enter', '1', '0', 'Enter', 'Enter', '7', 'Enter', 'Enter']);
  await expectToneGraph(page, foundPoints((await state(page)).trace), 'two-point');
  await typeKeys(page, ['0', 'Enter', '9', '2', '5', 'Enter', 'Enter', '3', 'Enter', 'Enter', '8', 'Enter', 'Enter']);
  const points = foundPoints((await state(page)).trace);
  assert.ok(points.some((point) => Math.abs(point.x - Width / 2) > 10), 'points off the middle, whose side the pan tells');
  await expectToneGraph(page, points, 'two-line');
  assert.deepEqual(page.errors, []);
  await context.close();
});

// axe-core's checks of the whole page at each stage of the two-point lesson
// on each device of a class: no violation and nothing left for a person to
// review.
const AxeScript = path.join(path.dirname(fileURLToPath(import.meta.url)), 'node_modules', 'axe-core', 'axe.min.js');
const AxeProfiles = {
  ...Devices,
  phone: { viewport: { width: 390, height: 844 }, deviceScaleFactor: 3, hasTouch: true, isMobile: true },
  desktop: { viewport: { width: 1280, height: 720 }, deviceScaleFactor: 1 },
};

async function expectNoAxeFindings(page, where) {
  if (!(await page.evaluate(() => typeof window.axe !== 'undefined'))) {
    await page.addScriptTag({ path: AxeScript });
  }
  const results = await page.evaluate(() => window.axe.run(document));
  const found = (items) => items.map((item) => `${item.id}: ${item.nodes.map((node) => node.target.join(' ')).join(', ')}`);
  assert.deepEqual(found(results.violations), [], `${where}: violations`);
  assert.deepEqual(found(results.incomplete), [], `${where}: items needing review`);
}

for (const [profile, options] of Object.entries(AxeProfiles)) {
  test(`axe-core finds nothing at the lesson's stages on a ${profile} screen`, { skip: !fs.existsSync(AxeScript) && 'axe-core is not installed' }, async () => {
    const page = await openPage(`seed=${Seed}&speed=${Speed}`, options);
    await expectNoAxeFindings(page, `${profile}, the menu`);
    await typeKeys(page, ['1']);
    await expectNoAxeFindings(page, `${profile}, the distance prompt`);
    await typeKeys(page, ['8', 'Enter']);
    await expectNoAxeFindings(page, `${profile}, the construction`);
    await typeKeys(page, ['Enter', '0']);
    await page.evaluate(() => window.locusTest.waitAfterNextKey(1.1));
    await page.keyboard.press('Enter');
    await expectNoAxeFindings(page, `${profile}, the demonstration`);
    await page.keyboard.press('F1');
    await waitReady(page);
    await expectNoAxeFindings(page, `${profile}, the pause`);
    await typeKeys(page, ['Enter']);
    await expectNoAxeFindings(page, `${profile}, the end prompt`);
    assert.deepEqual(page.errors, []);
    await page.context().close();
  });
}

// --- The keyboard alone. ---

const FocusRing = [0xff, 0xd4, 0x00];

// What has the keyboard's focus: an element's id, or a keypad key's name.
function focused(page) {
  return page.evaluate(() => document.activeElement.id || document.activeElement.dataset.key || document.activeElement.tagName);
}

// The colour of the screen's pixel where the element's focus ring is drawn,
// 3 pixels wide: right below the stage (whose top and left may touch the
// toolbar and the screen's edge), and 2 pixels left of a button.
async function ringPixel(page, selector, name) {
  const box = await page.locator(selector).boundingBox();
  const file = path.join(workDir, `${name}.png`);
  await page.screenshot({ path: file });
  const shot = decodePng(file);
  const [x, y] = selector === '#locus-stage' ?
    [Math.round(box.x + box.width / 2), Math.ceil(box.y + box.height) + 1] :
    [Math.floor(box.x) - 4, Math.round(box.y + box.height / 2)];
  const at = (y * shot.width + x) * 3;
  return Array.from(shot.rgb.subarray(at, at + 3));
}

test('Tab and Shift+Tab move the focus through the toolbar, the stage and the keypad, never into the lesson', async () => {
  const page = await openPage(`seed=${Seed}&speed=${Speed}&trace`);
  await page.click('#locus-keypad-toggle');
  await waitReady(page);
  assert.equal(await focused(page), 'locus-input', 'the stage has the focus on load');
  assert.deepEqual(await ringPixel(page, '#locus-stage', 'focus-stage'), FocusRing, 'the stage shows its ring');
  await expectNativeStage(page, 'focus-stage', nativeRun('focus-stage', ''));

  const forward = [];
  for (let i = 0; i < 15; i++) {
    await page.keyboard.press('Tab');
    forward.push(await focused(page));
  }
  assert.deepEqual(forward, ['7', '8', '9', '4', '5', '6', '1', '2', '3', '0', '.', '-', 'Backspace', 'Enter', 'F1']);
  assert.deepEqual(await ringPixel(page, '#locus-keypad [data-key="F1"]', 'focus-keypad'), FocusRing);
  assert.notDeepEqual(await ringPixel(page, '#locus-stage', 'focus-left-stage'), FocusRing);

  await page.locator('#locus-input').focus();
  const backward = [];
  for (let i = 0; i < 4; i++) {
    await page.keyboard.press('Shift+Tab');
    backward.push(await focused(page));
  }
  assert.deepEqual(backward, ['locus-tones', 'locus-save-picture', 'locus-fullscreen', 'locus-keypad-toggle']);
  assert.deepEqual(await ringPixel(page, '#locus-keypad-toggle', 'focus-toolbar'), FocusRing);

  // Hiding the keypad while one of its keys has the focus hands the focus
  // to the stage.
  await page.locator('#locus-keypad [data-key="5"]').focus();
  await page.click('#locus-keypad-toggle');
  assert.equal(await page.isVisible('#locus-keypad'), false);
  assert.equal(await focused(page), 'locus-input');

  const current = await state(page);
  assert.equal(current.keys, 0, 'no key reached the lesson');
  assert.ok(!current.trace.some((line) => line.includes('"event":"key"')), current.trace.join('\n'));
  await page.click('#locus-keypad-toggle');
  assert.match(await page.locator('body').ariaSnapshot(), /region "キーパッド"/);
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

// The window taken up again (as with Tab from the browser's toolbar) leaves
// the focus where the browser put it; 音で確かめる pressed with the keyboard
// hands the focus to the stage, so that the next Enter answers the lesson.
test('the window\'s focus leaves the page\'s focus alone, and 音で確かめる gives it back to the stage', async () => {
  const page = await openPage(`seed=${Seed}&speed=${Speed}&trace`);
  await page.locator('#locus-keypad-toggle').focus();
  await page.evaluate(() => window.dispatchEvent(new FocusEvent('focus')));
  assert.equal(await focused(page), 'locus-keypad-toggle');
  await typeKeys(page, ['Tab', 'Tab', 'Tab']);
  assert.equal(await focused(page), 'locus-tones');
  await page.keyboard.press('Enter');
  assert.equal(await focused(page), 'locus-input');
  await typeKeys(page, ['1', '8', 'Enter']);
  assert.ok((await state(page)).trace.some((line) => line.includes('"stage":"two-point"')), 'the keys went to the lesson');
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

// Each device's keys as the footer names them.
const KeyLines = [
  { device: 'a desktop', options: {}, has: ['F1 で一時停止', 'Enter', 'F11 で全画面'], lacks: ['戻るキー', '決定'] },
  {
    device: 'a Chromebook',
    options: { userAgent: 'Mozilla/5.0 (X11; CrOS x86_64 14541.0.0) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/120.0.0.0 Safari/537.36', hasTouch: true },
    has: ['戻るキー（←）で一時停止', 'Enter'], lacks: ['F1', 'F11'],
  },
  { device: 'a touch device', options: { hasTouch: true, isMobile: true, viewport: { width: 390, height: 844 } }, has: ['一時停止ボタン', '決定'], lacks: ['F1', 'F11', 'Enter', 'Backspace'] },
];

for (const { device, options, has, lacks } of KeyLines) {
  test(`the footer names the keys of ${device}`, async () => {
    const page = await openPage(`seed=${Seed}`, { viewport: { width: 1280, height: 720 }, ...options });
    const line = await page.locator('#locus-keys').textContent();
    for (const phrase of has) {
      assert.ok(line.includes(phrase), `${phrase} in ${line}`);
    }
    for (const phrase of lacks) {
      assert.ok(!line.includes(phrase), `no ${phrase} in ${line}`);
    }
    assert.deepEqual(page.errors, []);
    await page.context().close();
  });
}

test('while the page loads it says so, the keypad is disabled, and a tap or a key types nothing', async () => {
  const context = await browser.newContext({ viewport: { width: 1024, height: 768 }, hasTouch: true, isMobile: true, serviceWorkers: 'block' });
  // The program's code is held back until the test lets it through.
  let release;
  const held = new Promise((resolve) => { release = resolve; });
  await context.route('**/*', async (route) => {
    if (!route.request().url().startsWith(origin)) {
      return route.abort();
    }
    if (route.request().url().endsWith('/locus.wasm')) {
      await held;
    }
    return route.continue();
  });
  const page = await newPage(context);
  page.goto(`${origin}/?seed=${Seed}&trace`).catch(() => {});
  await page.waitForSelector('#locus-keypad button');
  await page.waitForFunction(() => document.getElementById('locus-loading-progress')?.value >= 2);
  // Said as the page's text, not as a live region, which a screen reader
  // could read out late, after the lesson is up.
  assert.match(await page.locator('#locus-stage').ariaSnapshot(), /読み込み中…/);
  assert.equal(await page.locator('#locus-stage [aria-live], #locus-stage [role="status"]').count(), 1, 'the log alone is live');
  assert.equal(await page.locator('#locus-keypad [data-key="1"]').isDisabled(), true);
  await page.touchscreen.tap(...await page.evaluate(() => {
    const box = document.querySelector('#locus-keypad [data-key="1"]').getBoundingClientRect();
    return [box.left + box.width / 2, box.top + box.height / 2];
  }));
  await page.keyboard.press('2');
  release();
  await waitReady(page);
  assert.equal(await page.locator('#locus-loading').count(), 0, 'the loading message is gone from the page');
  assert.equal(await page.locator('#locus-keypad [data-key="1"]').isDisabled(), false);
  await expectNativePicture(page, 'loaded-menu', nativeRun('loaded-menu', ''));
  const current = await state(page);
  assert.equal(current.keys, 0);
  assert.ok(!current.trace.some((line) => line.includes('"event":"key"')), current.trace.join('\n'));
  assert.deepEqual(page.errors, []);
  await context.close();
});

test('a fault that nothing handles shows the error report in a dialog', async () => {
  const page = await openPage(`seed=${Seed}&fault-at=z&trace`);
  await page.keyboard.press('z');
  await page.waitForFunction(() => window.locusState().ended, null, { timeout: TimeoutMs });
  const current = await state(page);
  const fault = JSON.parse(current.trace.find((line) => line.includes('"event":"fault"')));
  const message = `続行不可能なエラーが発生しました locus [${fault.line}行]\n`;
  assert.equal(current.status, 1);
  assert.equal(current.fatal, message);
  assert.equal(await page.isVisible('#locus-fatal'), true);
  assert.equal(await page.textContent('#locus-fatal .caption'), Caption);
  assert.equal(await page.textContent('#locus-fatal .message'), message);
  await page.click('#locus-fatal button');
  assert.equal(await page.isVisible('#locus-fatal'), false);
  await page.context().close();
});

test('the query sets the options: a bad one is named on the page, ?mute keeps the beep silent', async () => {
  // A setting the program would refuse is told in Japanese instead of
  // starting it, with a link to the page without it (the others kept).
  const badQueries = [
    ['seed=abc&mute', 'seed=abc', 'seed には', '/?mute'],
    ['seed=-1', 'seed=-1', 'seed には', '/'],
    ['seed=%EF%BC%95', 'seed=５', '半角の数字', '/'],
    ['seed=5%00junk', 'seed=5\u0000junk', 'seed には', '/'],
    ['seed=4294967296', 'seed=4294967296', 'seed には', '/'],
    ['seed=', 'seed=', 'seed には', '/'],
    ['speed=0&seed=3', 'speed=0', 'speed には', '/?seed=3'],
    ['speed=1001', 'speed=1001', 'speed には', '/'],
    ['speed=nan', 'speed=nan', 'speed には', '/']
  ];
  const context = await browser.newContext({ serviceWorkers: 'block' });
  for (const [query, setting, rule, address] of badQueries) {
    const page = await context.newPage();
    await page.goto(`${origin}/?${query}`);
    await page.waitForSelector('#locus-query-message', { state: 'visible', timeout: TimeoutMs });
    assert.equal(await page.textContent('#locus-query-message .setting'), setting, query);
    assert.match(await page.textContent('#locus-query-message .rule'), new RegExp(rule), query);
    assert.equal(await page.getAttribute('#locus-query-message .address', 'href'), address, query);
    assert.equal(await page.isVisible('#locus-loading'), false, `${query}: not left loading`);
    assert.equal(await page.isVisible('#locus-keypad'), false, `${query}: no keypad that does nothing`);
    assert.equal(await page.evaluate(() => typeof window.locusState), 'undefined', `${query}: no program`);
    await page.close();
  }
  // The edges of each range start the lesson.
  for (const query of ['seed=0', 'seed=4294967295', 'speed=0.01', 'speed=1000']) {
    const page = await context.newPage();
    await page.goto(`${origin}/?${query}`);
    await waitReady(page);
    assert.equal(await page.isVisible('#locus-query-message'), false, query);
    await page.close();
  }
  await context.close();

  // The figure's number: shown in the toolbar, outside the picture, for a
  // page opened with a seed; none without one.
  const seeded = await openPage(`seed=${Seed}&speed=${Speed}`);
  assert.equal(await seeded.isVisible('#locus-figure'), true, 'a seeded page shows its figure number');
  assert.equal((await seeded.textContent('#locus-figure')).replace(/\s+/g, ' ').trim(), `図の番号 ${Seed}`);
  // No title: Orca read a title (the query's name) instead of the number.
  assert.equal(await seeded.locator('#locus-figure').evaluate((label) => label.title), '');
  await seeded.context().close();
  const unseeded = await openPage(`speed=${Speed}`);
  assert.equal(await unseeded.isVisible('#locus-figure'), false, 'a page without a seed shows no number');
  await unseeded.context().close();

  const muted = await openPage(`seed=${Seed}&speed=${Speed}&mute`);
  // The key that ends the pause after the construction beeps.
  await typeKeys(muted, ['1', '8', 'Enter', 'Enter']);
  const current = await state(muted);
  assert.equal(current.beeps, 1, 'the program beeps');
  assert.equal(current.beepsPlayed, 0, 'and no sound is played');
  await muted.context().close();
});

test('the picture fills the stage sharp at 1024x768 and 1366x768, in full screen too; F9 keeps whole factors', async () => {
  const native = nativeRun('fill-menu', '');
  for (const [width, height] of [[1024, 768], [1366, 768]]) {
    const name = `fill-${width}x${height}`;
    const page = await openPage(`seed=${Seed}`, { viewport: { width, height }, deviceScaleFactor: 1 });
    assert.equal(await page.isVisible('#locus-keypad'), false, 'no keypad without a touch screen');
    let view = await expectNativeStage(page, name, native);
    assert.ok(view.widthPx === view.areaWidthPx || view.heightPx === view.areaHeightPx,
      `${name}: the picture fills the stage one way: ${JSON.stringify(view)}`);

    // Full screen: the stage is the whole screen, and the picture fills its
    // height (1143x768 at 1366x768) or its width.
    await page.keyboard.press('F11');
    await page.waitForFunction(([w, h]) => window.locusState().fullscreen &&
      window.locusState().view.areaWidthPx === w && window.locusState().view.areaHeightPx === h,
    [width, height], { timeout: TimeoutMs });
    await waitReady(page);
    view = await expectNativeStage(page, `${name}-fullscreen`, native);
    assert.equal(view.areaHeightPx, height);
    const expectedFit = width * Height >= height * Width ?
      [Math.floor((height * Width) / Height), height] : [width, Math.floor((width * Height) / Width)];
    assert.ok(Math.abs(view.widthPx - expectedFit[0]) <= 1 && Math.abs(view.heightPx - expectedFit[1]) <= 1,
      `${name}: full screen shows ${view.widthPx}x${view.heightPx}, not about ${expectedFit.join('x')}`);
    if (width === 1366) {
      assert.deepEqual([view.widthPx, view.heightPx], [1143, 768]);
    }

    // F9: whole factors, black around; F9 again: sharp fill.
    await page.keyboard.press('F9');
    await page.waitForFunction(() => window.locusState().fit === 'whole', null, { timeout: TimeoutMs });
    await page.waitForFunction(() => window.locusState().view.widthPx % 640 === 0, null, { timeout: TimeoutMs });
    await waitReady(page);
    view = await expectNativeStage(page, `${name}-whole`, native, 'whole');
    assert.deepEqual([view.widthPx, view.heightPx], [Width, Height]);
    await page.keyboard.press('F9');
    await page.waitForFunction(() => window.locusState().fit === 'sharp', null, { timeout: TimeoutMs });

    await page.keyboard.press('F11');
    await page.waitForFunction(() => !window.locusState().fullscreen, null, { timeout: TimeoutMs });
    await page.click('#locus-fullscreen');
    await page.waitForFunction(() => window.locusState().fullscreen, null, { timeout: TimeoutMs });
    await page.keyboard.press('F11');
    await page.waitForFunction(() => !window.locusState().fullscreen, null, { timeout: TimeoutMs });
    // The keys still reach the lesson.
    await typeKeys(page, ['1']);
    assert.equal((await state(page)).keys, 1);
    assert.deepEqual(page.errors, []);
    await page.context().close();
  }
});

test('the keypad comes and goes with its button, the browser keeps the choice, and Enter still goes to the lesson', async () => {
  const page = await openPage(`seed=${Seed}`, { viewport: { width: 1024, height: 768 }, deviceScaleFactor: 1 });
  const shown = () => page.isVisible('#locus-keypad');
  assert.equal(await shown(), false, 'hidden without a touch screen');
  const before = (await state(page)).view;
  await page.click('#locus-keypad-toggle');
  assert.equal(await shown(), true);
  assert.equal(await page.getAttribute('#locus-keypad-toggle', 'aria-pressed'), 'true');
  // The picture makes room for it.
  await page.waitForFunction((width) => window.locusState().view.areaWidthPx < width, before.areaWidthPx);
  await waitReady(page);
  await expectNativeStage(page, 'keypad-shown', nativeRun('keypad-shown', ''));
  // The click left the focus alone: Enter goes to the lesson, not to the button.
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => window.locusState().keys === 1);
  assert.equal(await shown(), true);
  // A mouse click on a keypad button sends its key once.
  await page.click('#locus-keypad [data-key="1"]');
  await waitReady(page);
  assert.equal((await state(page)).keys, 2);
  await expectNativePicture(page, 'keypad-clicked', nativeRun('keypad-clicked', '{Enter}1'));

  await page.reload();
  await waitReady(page);
  assert.equal(await shown(), true, 'the choice is kept');
  await page.click('#locus-keypad-toggle');
  assert.equal(await shown(), false);
  await page.context().close();
});

// What a pupil's device must get right before a key is tapped: the keypad
// shown, large enough, beside or below the picture and not over it, nothing
// to scroll sideways, and no on-screen keyboard.
async function checkLayout(page, name) {
  assert.equal(await page.isVisible('#locus-keypad'), true, `${name}: the keypad is shown on a touch screen`);
  assert.equal(await page.getAttribute('#locus-input', 'inputmode'), 'none',
    `${name}: the hidden input opens no on-screen keyboard`);
  const layout = await page.evaluate(() => {
    const rect = (element) => {
      const box = element.getBoundingClientRect();
      return { left: box.left, top: box.top, right: box.right, bottom: box.bottom, width: box.width, height: box.height };
    };
    const buttons = Array.from(document.querySelectorAll('button'))
      .filter((button) => button.offsetParent !== null)
      .map((button) => ({ name: button.getAttribute('aria-label') || button.textContent, key: button.dataset.key, ...rect(button) }));
    return {
      buttons,
      keypad: rect(document.getElementById('locus-keypad')),
      view: rect(document.getElementById('locus-view')),
      scrollWidth: document.documentElement.scrollWidth,
      clientWidth: document.documentElement.clientWidth,
      innerWidth: window.innerWidth,
      innerHeight: window.innerHeight,
    };
  });
  assert.ok(layout.scrollWidth <= layout.clientWidth, `${name}: no sideways scroll (${layout.scrollWidth} > ${layout.clientWidth})`);
  for (const button of layout.buttons) {
    assert.ok(button.width >= 44 && button.height >= 44,
      `${name}: the button ${button.name} is ${button.width}x${button.height} CSS pixels`);
    assert.ok(button.right <= layout.innerWidth && button.bottom <= layout.innerHeight,
      `${name}: the button ${button.name} is on the screen`);
  }
  const keys = layout.buttons.filter((button) => button.key !== undefined).map((button) => button.key).sort();
  assert.deepEqual(keys, ['-', '.', '0', '1', '2', '3', '4', '5', '6', '7', '8', '9', 'Backspace', 'Enter', 'F1'].sort());
  const { keypad, view } = layout;
  const overlaps = keypad.left < view.right && view.left < keypad.right && keypad.top < view.bottom && view.top < keypad.bottom;
  assert.ok(!overlaps, `${name}: the keypad ${JSON.stringify(keypad)} covers the picture ${JSON.stringify(view)}`);
  assert.ok(view.width > 0 && view.height > 0);
  for (const [key, label] of [['Enter', '決定'], ['F1', '一時停止'], ['Backspace', '一文字消す'], ['.', '小数点'], ['-', 'マイナス']]) {
    assert.equal(await page.getByRole('button', { name: label, exact: true }).getAttribute('data-key'), key);
  }
  // No zoom on a double tap, no selection, no menu on a long press.
  const touch = await page.evaluate(() => {
    const button = document.querySelector('#locus-keypad [data-key="5"]');
    const style = getComputedStyle(button);
    const menu = new MouseEvent('contextmenu', { bubbles: true, cancelable: true });
    button.dispatchEvent(menu);
    return { touchAction: style.touchAction, userSelect: style.userSelect || style.webkitUserSelect,
      menuPrevented: menu.defaultPrevented, type: button.type };
  });
  assert.deepEqual(touch, { touchAction: 'manipulation', userSelect: 'none', menuPrevented: true, type: 'button' });
}

for (const [device, options] of Object.entries(Devices)) {
  test(`on a ${device} screen each lesson is tapped through on the keypad alone`, async () => {
    const page = await openPage(`seed=${Seed}&speed=${Speed}&trace`, options);
    await checkLayout(page, device);
    await page.screenshot({ path: path.join(workDir, `page-${device}.png`) });
    let native = nativeRun(`${device}-menu`, '');
    await expectNativePicture(page, `${device}-menu`, native);
    await expectNativeStage(page, `${device}-menu`, native);

    await tapKeys(page, ['1']);
    assert.equal((await state(page)).audio, 'running', 'the first tap started the sound');
    await expectNativePicture(page, `${device}-two-point-figure`, nativeRun(`${device}-two-point-figure`, '1'));
    let keys = '19{BS}8{Enter}';
    await tapKeys(page, ['9', 'Backspace', '8', 'Enter']);
    native = nativeRun(`${device}-two-point-distance`, keys);
    await expectNativePicture(page, `${device}-two-point-distance`, native);
    await expectNativeStory(page, `${device}-two-point-distance`, native);

    // The demonstration, paused by 一時停止 in the wait of its sixth step.
    await tapKeys(page, ['Enter', '0']);
    await page.evaluate(() => window.locusTest.waitAfterNextKey(1.1));
    await tap(page, 'Enter');
    await tap(page, 'F1');
    await waitReady(page);
    keys += '{Enter}0{Enter}{wait 1.1}{F1}';
    native = nativeRun(`${device}-two-point-paused`, keys);
    await expectNativePicture(page, `${device}-two-point-paused`, native);
    await expectNativeStory(page, `${device}-two-point-paused`, native);
    if (device === 'ipad-landscape') {
      await page.screenshot({ path: path.join(workDir, `page-${device}-paused.png`) });
    }

    keys += '{Enter}';
    await tapKeys(page, ['Enter']);
    await expectNativePicture(page, `${device}-two-point-end-prompt`, nativeRun(`${device}-two-point-end-prompt`, keys));
    keys += '9';
    await tapKeys(page, ['9']);
    native = nativeRun(`${device}-two-point-back-to-menu`, keys);
    await expectNativePicture(page, `${device}-two-point-back-to-menu`, native);
    await expectNativeStory(page, `${device}-two-point-back-to-menu`, native);

    // The two-line lesson, to its end.
    keys += '2';
    await tapKeys(page, ['2']);
    await expectNativePicture(page, `${device}-two-line-figure`, nativeRun(`${device}-two-line-figure`, keys));
    keys += '5{Enter}';
    if (device === 'chromebook') {
      // A button that has the keyboard's focus sends its key with Space.
      await page.focus('#locus-keypad [data-key="5"]');
      await page.keyboard.press(' ');
      await tapKeys(page, ['Enter']);
    } else {
      await tapKeys(page, ['5', 'Enter']);
    }
    native = nativeRun(`${device}-two-line-distance`, keys);
    await expectNativePicture(page, `${device}-two-line-distance`, native);
    if (device === 'ipad-portrait') {
      await page.screenshot({ path: path.join(workDir, `page-${device}-two-line.png`) });
    }
    keys += '{Enter}0{Enter}';
    await tapKeys(page, ['Enter', '0', 'Enter']);
    native = nativeRun(`${device}-two-line-end-prompt`, keys);
    await expectNativePicture(page, `${device}-two-line-end-prompt`, native);
    await expectNativeStage(page, `${device}-two-line-end-prompt`, native);
    await tap(page, '1');
    await page.waitForFunction(() => window.locusState().ended, null, { timeout: TimeoutMs });
    native = nativeRun(`${device}-ended`, `${keys}1`);
    await expectNativeStory(page, `${device}-ended`, native);
    const current = await state(page);
    assert.equal(current.status, 0);
    assert.equal(current.beepsPlayed, current.beeps, 'every beep was played');
    assert.deepEqual(page.errors, []);
    await page.context().close();
  });
}

test('Back pauses the two-line demonstration as F1 does; a tap goes on; leaving asks first', async () => {
  const page = await openPage(`seed=${Seed}&speed=${Speed}&trace`, Devices['ipad-landscape']);
  const address = page.url();
  await tapKeys(page, ['2', '5', 'Enter', 'Enter', '0']);
  await page.evaluate(() => window.locusTest.waitAfterNextKey(1.1));
  await tap(page, 'Enter');
  await page.evaluate(() => window.history.back());
  await waitReady(page);
  let keys = '25{Enter}{Enter}0{Enter}{wait 1.1}{F1}';
  let native = nativeRun('back-paused', keys);
  assert.ok(native.trace.at(-2).includes('"event":"pause"'), 'the native run pauses the demonstration');
  await expectNativePicture(page, 'back-paused', native);
  await expectNativeStory(page, 'back-paused', native);
  assert.equal(page.url(), address, 'the page is still there');

  // Any key ends the pause; the demonstration runs to its end prompt.
  await tapKeys(page, ['5']);
  keys += '5';
  native = nativeRun('back-resumed', keys);
  assert.ok(native.trace.some((line) => line.includes('"event":"resume"')));
  await expectNativePicture(page, 'back-resumed', native);
  await expectNativeStory(page, 'back-resumed', native);
  assert.deepEqual(await page.evaluate(() => window.history.state), { locusBack: true },
    'the tap made the entry that the next Back takes');

  // Leaving while the lesson runs asks first.
  const asked = new Promise((resolve) => page.once('dialog', (dialog) => {
    resolve(dialog.type());
    dialog.accept();
  }));
  await page.close({ runBeforeUnload: true });
  assert.equal(await asked, 'beforeunload');
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

// A new build of the site, as the build would write it: page.js marked, the
// service worker made again by the build's own generator.
function writeNewBuild(folder) {
  const page = path.join(folder, 'page.js');
  fs.appendFileSync(page, "\nwindow.locusBuildMark = 'new';\n");
  const worker = fs.readFileSync(path.join(folder, 'sw.js'), 'utf8');
  const files = [...worker.matchAll(/"path": "([^"]+)"/g)].map((match) => match[1]).filter((file) => file !== './');
  const later = [...worker.matchAll(/"path": "([^"]+)", "sha256": "[0-9a-f]+", "later": true/g)]
    .map((match) => match[1]);
  execFileSync('cmake', [`-DSITE_DIR=${folder}`, `-DTEMPLATE=${path.join(sourceDir, 'web', 'sw.js.in')}`,
    `-DOUTPUT=${path.join(folder, 'sw.js')}`, `-DFILES=${files.join(';')}`, `-DLATER=${later.join(';')}`,
    '-P', path.join(sourceDir, 'web', 'make_service_worker.cmake')]);
}

function siteVersion(folder) {
  return fs.readFileSync(path.join(folder, 'sw.js'), 'utf8').match(/var Version = '([0-9a-f]+)'/)[1];
}

// Every file of the site as the page gets it now, by its SHA-256, against
// those that a build's service worker names.
async function expectSiteFiles(page, worker, name) {
  const files = [...worker.matchAll(/"path": "([^"]+)", "sha256": "([0-9a-f]+)"/g)]
    .map((match) => ({ path: match[1], sha256: match[2] }));
  assert.ok(files.length >= 8);
  const got = await page.evaluate(async (paths) => Promise.all(paths.map(async (file) => {
    const body = await (await fetch(file)).arrayBuffer();
    const digest = await crypto.subtle.digest('SHA-256', body);
    return Array.from(new Uint8Array(digest), (byte) => byte.toString(16).padStart(2, '0')).join('');
  })), files.map((file) => file.path));
  files.forEach((file, i) => assert.equal(got[i], file.sha256, `${name}: ${file.path} is of this build`));
}

// Asks the browser to look for a new service worker now, and waits for the
// new one, if there is one, to be installed and take over or to fail:
// returns its state then ('activated' or 'redundant'), or 'none'.
async function updateServiceWorker(page) {
  return page.evaluate(async () => {
    const registration = await navigator.serviceWorker.getRegistration();
    await registration.update();
    const worker = registration.installing || registration.waiting;
    if (!worker) {
      return 'none';
    }
    return new Promise((resolve) => {
      const settled = () => {
        if (worker.state === 'activated' || worker.state === 'redundant') {
          resolve(worker.state);
        }
      };
      worker.addEventListener('statechange', settled);
      settled();
    });
  });
}

async function cachesNow(page) {
  return page.evaluate(async () => (await caches.keys()).sort());
}

test('after the first visit the page runs offline, after a restart too; a new build replaces the old one whole', async () => {
  const folder = path.join(workDir, 'offline-site');
  fs.cpSync(siteDir, folder, { recursive: true });
  const site = await serveFolder(folder);
  // A browser profile of its own, kept on the disk, so that the browser can
  // be started again with what it kept.
  const profile = path.join(workDir, 'offline-profile');
  const launch = () => chromium.launchPersistentContext(profile, {
    executablePath: chromiumPath,
    args: ['--disable-gpu', '--no-first-run', '--no-default-browser-check', '--disable-extensions'],
    env: withUtf8Locale(),
    viewport: { width: 1024, height: 768 },
  });
  let context = null;
  try {
    context = await launch();
    await firstVisit(context, site, folder);
    await context.close();
    context = await launch();
    await runOfflineAndUpdate(context, site, folder);
  } finally {
    await context?.close();
    await site.close();
  }
});

// The icons that the worker keeps when they are first fetched, not at its
// install.
const LaterIcons = ['icons/locus-180.png', 'icons/locus-512.png', 'icons/locus-maskable-512.png'];

// The first visit keeps the site, and the browser can install it: a
// manifest with its icons, and a service worker that answers offline.
async function firstVisit(context, site, folder) {
  const page = await newPage(context, `${site.origin}/?seed=${Seed}`);
  await waitReady(page);
  await page.evaluate(() => navigator.serviceWorker.ready.then(() => true));
  await page.waitForFunction((name) => caches.keys().then((keys) => keys.includes(name)), `locus-${siteVersion(folder)}`);
  // The glyphs the program does not carry come once the menu is up, and
  // are kept with the rest.
  await page.waitForFunction(() => window.locusState().glyphs === 'done' &&
    caches.match('glyphs.bin').then(Boolean), null, { timeout: TimeoutMs });
  // The icons that only an install to a home screen or a shelf asks for are
  // no part of the first visit; once the browser fetches them, through the
  // page's worker, they are kept with the rest (the offline checks below
  // read them from that copy).
  assert.deepEqual(LaterIcons.filter((icon) => site.urls.has(`/${icon}`)), [], 'the first visit fetched no install icon');
  await page.waitForFunction(() => navigator.serviceWorker.controller !== null, null, { timeout: TimeoutMs });
  assert.deepEqual(await page.evaluate((icons) => Promise.all(icons.map((icon) => new Promise((resolve) => {
    const image = new Image();
    image.onload = () => resolve(`${image.naturalWidth}x${image.naturalHeight}`);
    image.onerror = () => resolve('missing');
    image.src = icon;
  }))), LaterIcons), ['180x180', '512x512', '512x512']);
  await page.waitForFunction((icons) => Promise.all(icons.map((icon) => caches.match(icon)))
    .then((kept) => kept.every(Boolean)), LaterIcons, { timeout: TimeoutMs });
  // Chromium fetches the tab's icon on its own, past the cache that the
  // page and its worker share.
  assert.deepEqual(fetchedTwice(site, ['/icons/locus-192.png']), [], 'the offline copy is made from what the page fetched');
  assert.equal(site.urls.get('/locus.wasm'), 1);
  const session = await context.newCDPSession(page);
  const manifest = await session.send('Page.getAppManifest');
  assert.deepEqual(manifest.errors, []);
  const { name, display, orientation, icons } = JSON.parse(manifest.data);
  assert.deepEqual([name, display, orientation], ['軌跡', 'standalone', 'any'], 'held either way');
  assert.deepEqual(icons.map((icon) => [icon.sizes, icon.purpose ?? 'any']),
    [['192x192', 'any'], ['512x512', 'any'], ['512x512', 'maskable']]);
  assert.deepEqual((await session.send('Page.getInstallabilityErrors')).installabilityErrors, []);
  assert.deepEqual(page.errors, []);
}

// The browser started again with the network gone: the page shows the menu
// and a lesson runs; then new builds come.
async function runOfflineAndUpdate(context, site, folder) {
  const oldVersion = siteVersion(folder);
  const oldWorker = fs.readFileSync(path.join(folder, 'sw.js'), 'utf8');
  site.down = true;
  await context.setOffline(true);
  const requestsBefore = site.requests;
  const page = await newPage(context, `${site.origin}/?seed=${Seed}`);
  page.on('dialog', (dialog) => dialog.accept());
  await waitReady(page);
  await expectNativePicture(page, 'restarted-menu', nativeRun('restarted-menu', ''));

  // And a reload, still without the network.
  await page.reload();
  await waitReady(page);
  await expectNativePicture(page, 'offline-menu', nativeRun('offline-menu', ''));
  await typeKeys(page, ['1']);
  await expectNativePicture(page, 'offline-two-point', nativeRun('offline-two-point', '1'));
  await page.waitForFunction(() => window.locusState().glyphs === 'done', null, { timeout: TimeoutMs });
  assert.equal(site.requests, requestsBefore, 'nothing reached the server');
  await expectSiteFiles(page, oldWorker, 'offline');

  // A server caught half-way through an update (the new service worker, the
  // old page.js) installs nothing: the old build stays in use, whole.
  const oldPage = fs.readFileSync(path.join(folder, 'page.js'));
  writeNewBuild(folder);
  const newVersion = siteVersion(folder);
  const newPageScript = fs.readFileSync(path.join(folder, 'page.js'));
  fs.writeFileSync(path.join(folder, 'page.js'), oldPage);
  site.down = false;
  await context.setOffline(false);
  assert.equal(await updateServiceWorker(page), 'redundant', 'the half-updated site does not install');
  assert.deepEqual(await cachesNow(page), [`locus-${oldVersion}`]);
  await page.reload();
  await waitReady(page);
  assert.equal(await page.evaluate(() => window.locusBuildMark), undefined);
  await expectSiteFiles(page, oldWorker, 'old build');

  // The whole new build served: it is installed, and the next start runs it
  // whole, offline too.
  fs.writeFileSync(path.join(folder, 'page.js'), newPageScript);
  assert.equal(await updateServiceWorker(page), 'activated');
  await page.waitForFunction((name) => caches.keys().then((keys) => keys.length === 1 && keys[0] === name),
    `locus-${newVersion}`, { timeout: TimeoutMs });
  site.down = true;
  await context.setOffline(true);
  await page.reload();
  await waitReady(page);
  assert.equal(await page.evaluate(() => window.locusBuildMark), 'new');
  await expectSiteFiles(page, fs.readFileSync(path.join(folder, 'sw.js'), 'utf8'), 'new build');
  await expectNativePicture(page, 'new-build-menu', nativeRun('new-build-menu', ''));
  assert.deepEqual(page.errors, []);
}

test('opened from a file, the page says how to serve it', async () => {
  const context = await browser.newContext();
  const page = await newPage(context, pathToFileURL(path.resolve(siteDir, 'index.html')).href);
  assert.equal(await page.isVisible('#locus-file-message'), true);
  assert.equal(await page.isVisible('#locus-view'), false);
  assert.equal(await page.isVisible('#locus-keypad-toggle'), false, 'no buttons that do nothing');
  assert.match(await page.textContent('#locus-file-message'), /ファイルとして直接開いても動きません/);
  const command = await page.textContent('#locus-file-message .command');
  assert.equal(command, `python3 -m http.server --bind 127.0.0.1 --directory '${path.resolve(siteDir)}' 8000`);
  assert.equal(await page.isVisible('#locus-file-message .windows'), false, 'no word of Windows elsewhere');
  assert.deepEqual(page.errors, []);
  await context.close();
});

test('opened from a file on Windows, the page gives the command for Windows and names locus.exe', async () => {
  const context = await browser.newContext({
    userAgent: 'Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/120.0 Safari/537.36',
  });
  const page = await newPage(context, pathToFileURL(path.resolve(siteDir, 'index.html')).href);
  assert.equal(await page.isVisible('#locus-file-message'), true);
  const command = await page.textContent('#locus-file-message .command');
  // The folder as Windows writes it, with backslashes, in double quotes.
  const folder = path.resolve(siteDir).replace(/\//g, '\\');
  assert.equal(command, `py -m http.server --bind 127.0.0.1 --directory "${folder}" 8000`);
  assert.equal(await page.isVisible('#locus-file-message .windows'), true);
  assert.match(await page.textContent('#locus-file-message .windows'), /locus\.exe/);
  assert.deepEqual(page.errors, []);
  await context.close();
});

test('serve --lan --seed listens on every address and prints the address of the seeded figure with a QR code', async () => {
  // Port 0: the server takes a free port and prints it in the address.
  const { child: serving, port, output: said } = await startServerOnAnyPort(path.join(sourceDir, 'web', 'serve.sh'),
    [siteDir, '0', '--lan', '--seed', '007'], { timeoutMs: TimeoutMs });
  try {
    assert.ok(listensOnAllAddresses(port), `the server listens on every address at the port it printed:\n${said()}`);
    // The QR code and the lines after it follow the address.
    const deadline = Date.now() + TimeoutMs;
    while (!/needs the network|no network address/.test(said())) {
      assert.ok(Date.now() < deadline && serving.exitCode === null, `the server said no more:\n${said()}`);
      await new Promise((resolve) => setImmediate(resolve));
    }
    const output = said();
    const printed = output.match(/http:\/\/(\d+\.\d+\.\d+\.\d+):(\d+)\/(\S*)/);
    assert.ok(printed, `no address printed:\n${output}`);
    assert.equal(printed[3], '?seed=7', 'the address opens the class\'s figure');
    if (!printed[1].startsWith('127.')) {
      assert.notEqual(printed[1].split('.')[0], '127', 'the network address, not the loopback');
      assert.match(output, /[█▀▄]{7}/, 'a QR code follows the address');
    } else {
      assert.match(output, /no network address/);
    }
    // Reached through 127.0.0.1 only.
    const response = await fetch(`http://127.0.0.1:${port}/`);
    assert.equal(response.status, 200);
    assert.match(await response.text(), /<title>軌跡/);
  } finally {
    serving.kill();
  }
});

test('画像を保存 downloads the picture of the moment as a PNG at 640x430, whatever its size on the page', async () => {
  const page = await openPage(`seed=${Seed}&speed=${Speed}`, { viewport: { width: 1600, height: 1000 }, deviceScaleFactor: 1 });
  await typeKeys(page, ['1']);
  const expected = nativeRun('saved-figure', '1');
  const [download] = await Promise.all([
    page.waitForEvent('download', { timeout: TimeoutMs }),
    page.click('#locus-save-picture'),
  ]);
  assert.match(download.suggestedFilename(), /^軌跡-\d{8}-\d{6}\.png$/);
  const file = path.join(workDir, 'saved-figure.png');
  await download.saveAs(file);
  const saved = decodePng(file);
  const differing = differingPixels(saved, expected.picture);
  assert.equal(differing, 0, `the saved picture differs from the native one in ${differing} pixels (see ${file})`);
  // The lesson still takes the keyboard, and the button typed nothing.
  assert.equal(await page.evaluate(() => document.activeElement.id), 'locus-input');
  await expectNativePicture(page, 'after-saving', expected);
  assert.deepEqual(page.errors, []);
  await page.context().close();
});
