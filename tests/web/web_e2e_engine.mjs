// The core of the web version's end-to-end test in a browser engine besides
// Chromium: WebKitGTK (the engine of Safari and of every browser on an iPad)
// or Firefox ESR. Each lesson is typed through a whole pass, the F1 pause and
// the Back pause are taken in a demonstration's wait, the canvas is compared
// with the headless native run's pictures at the same moments and the
// screen with the native scaler's sharp fill at 1024x768 and 1366x768, and
// the page is reloaded offline from its service worker's copy. A step that
// the engine cannot take is named and skipped alone.
//
//   node web_e2e_engine.mjs ENGINE SITE_DIR LOCUS SCALER WORK_DIR [BROWSER]
//
// ENGINE is webkit or firefox; BROWSER the Firefox to start (firefox-esr on
// the PATH by default). Exits with 77, which CTest counts as skipped, when
// the site, the engine or its driver is missing.

import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { test, before, after } from 'node:test';

import { fileURLToPath } from 'node:url';

import { launchFirefox, launchWebKit, MiniBrowser } from './engines.mjs';
import {
  crop, decodePng, differingPixels, fetchedTwice, nativeReference, serveFolder, startServerOnAnyPort, story, writePng,
} from './harness.mjs';

const [engine, siteDir, locus, scaler, workDir, browserPath = '/usr/bin/firefox-esr'] = process.argv.slice(2);
const SkipStatus = 77;
if (!['webkit', 'firefox'].includes(engine) || !siteDir || !locus || !scaler || !workDir) {
  console.error('usage: node web_e2e_engine.mjs webkit|firefox SITE_DIR LOCUS SCALER WORK_DIR [BROWSER]');
  process.exit(2);
}
if (!fs.existsSync(path.join(siteDir, 'locus.wasm'))) {
  console.log(`skipped: no web build in ${siteDir} (the web-test preset's; ./dev.sh test builds it)`);
  process.exit(SkipStatus);
}
const missing = engine === 'webkit' ?
  ['/usr/bin/WebKitWebDriver', MiniBrowser, '/usr/bin/Xvfb'].find((file) => !fs.existsSync(file)) :
  [browserPath].find((file) => !fs.existsSync(file));
if (missing) {
  console.log(`skipped: ${missing} is not installed (./dev.sh installs the web test packages)`);
  process.exit(SkipStatus);
}
if (engine === 'firefox') {
  try {
    await import('puppeteer-core');
  } catch {
    console.log(`skipped: puppeteer-core is not installed (npm ci --prefix ${path.dirname(process.argv[1])})`);
    process.exit(SkipStatus);
  }
}

const Seed = 5;
const Speed = 10;
const Width = 640;
const Height = 430;
const TimeoutMs = 60000;

fs.rmSync(workDir, { recursive: true, force: true });
fs.mkdirSync(workDir, { recursive: true });

const native = nativeReference({ locus, scaler, workDir, seed: Seed });
const nativeRun = native.run;
const nativeArea = native.area;

let browser;
let server;

before(async () => {
  server = await serveFolder(siteDir);
  browser = engine === 'webkit' ? await launchWebKit(workDir) : await launchFirefox(browserPath, workDir);
  console.log(`engine: ${browser.version}`);
});

after(async () => {
  await browser?.close();
  await server?.close();
});

// Until the program waits for a key with nothing left to read and its
// picture shown.
function waitReady(page, condition = 'ready') {
  return page.waitFor((what) => window.locusState && window.locusState()[what], condition, TimeoutMs);
}

function state(page) {
  return page.evaluate(() => window.locusState());
}

async function openPage(query, width = 1280, height = 720, origin = server.origin) {
  const page = await browser.newPage();
  await page.resize(width, height);
  await page.goto(`${origin}/?${query}`);
  await waitReady(page);
  return page;
}

async function typeKeys(page, keys) {
  for (const key of keys) {
    await waitReady(page);
    await page.press(key);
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

async function expectNative(page, name, keys) {
  const expected = nativeRun(name, keys);
  const actual = await canvasPicture(page);
  const differing = differingPixels(actual, expected.picture);
  if (differing !== 0) writePng(path.join(workDir, `${name}.actual.png`), actual);
  assert.equal(differing, 0, `${name}: ${differing} pixels differ from the native picture (see ${workDir})`);
  const native = story(expected.trace);
  if (native.at(-1) === JSON.stringify({ event: 'end', reason: 'script' })) native.pop();
  assert.deepEqual(story((await state(page)).trace), native, `${name}: the events differ from the native run's`);
  return expected;
}

// The stage in real pixels of the screen against the native scaler's fill
// of the same area.
async function expectNativeStage(page, name, expected) {
  const { view } = await state(page);
  const stage = await page.evaluate(() => {
    const box = document.getElementById('locus-stage').getBoundingClientRect();
    return { left: box.left, top: box.top };
  });
  const file = path.join(workDir, `${name}.screen.png`);
  fs.writeFileSync(file, await page.screenshot());
  const screen = decodePng(file);
  const left = Math.ceil(stage.left * view.ratio - 1e-6);
  const top = Math.ceil(stage.top * view.ratio - 1e-6);
  const actual = crop(screen, left, top, view.areaWidthPx, view.areaHeightPx);
  const reference = nativeArea(expected.picture, view.areaWidthPx, view.areaHeightPx, 'sharp');
  const differing = differingPixels(actual, reference);
  if (differing !== 0) {
    writePng(path.join(workDir, `${name}.stage.actual.png`), actual);
    writePng(path.join(workDir, `${name}.stage.expected.png`), reference);
  }
  assert.equal(differing, 0,
    `${name}: ${differing} real pixels of the ${view.areaWidthPx}x${view.areaHeightPx} stage differ from the native scaler's`);
  return view;
}

async function expectNoFault(page) {
  const current = await state(page);
  assert.equal(current.fatal ?? null, null, 'no fatal error on the page');
  assert.deepEqual(await page.pageErrors(), []);
}

test('the two-point lesson typed: a slip corrected, the F1 pause in a demonstration step, back to the menu', async () => {
  const page = await openPage(`seed=${Seed}&speed=${Speed}&trace`);
  await expectNative(page, 'menu', '');
  await typeKeys(page, ['x', '1']);
  await expectNative(page, 'two-point-figure', 'x1');
  let keys = 'x19{BS}8{Enter}';
  await typeKeys(page, ['9', 'Backspace', '8', 'Enter']);
  await expectNative(page, 'two-point-distance', keys);

  await typeKeys(page, ['Enter', '0']);
  await page.evaluate(() => window.locusTest.waitAfterNextKey(1.1));
  await page.press('Enter', 'F1');
  await waitReady(page);
  keys += '{Enter}0{Enter}{wait 1.1}{F1}';
  const paused = await expectNative(page, 'two-point-paused', keys);
  assert.ok(paused.trace.some((line) => line.includes('"event":"pause"')), 'the native run pauses');

  keys += '{Enter}';
  await typeKeys(page, ['Enter']);
  await expectNative(page, 'two-point-end-prompt', keys);
  keys += '9';
  await typeKeys(page, ['9']);
  await expectNative(page, 'two-point-back-to-menu', keys);
  await expectNoFault(page);
  await page.close();
});

test('the two-line lesson typed: a distance, the whole demonstration, the end', async () => {
  const page = await openPage(`seed=${Seed}&speed=${Speed}&trace`);
  await typeKeys(page, ['2']);
  await expectNative(page, 'two-line-figure', '2');
  await typeKeys(page, ['5', 'Enter']);
  await expectNative(page, 'two-line-distance', '25{Enter}');
  await typeKeys(page, ['Enter', '0', 'Enter']);
  await expectNative(page, 'two-line-end-prompt', '25{Enter}{Enter}0{Enter}');
  await page.press('1');
  await waitReady(page, 'ended');
  const native = story(nativeRun('two-line-ended', '25{Enter}{Enter}0{Enter}1').trace);
  assert.deepEqual(story((await state(page)).trace), native, 'two-line-ended: the events differ from the native run\'s');
  assert.equal((await state(page)).status, 0);
  await expectNoFault(page);
  await page.close();
});

test('Back pauses the two-line demonstration as F1 does, and a key goes on', async () => {
  const page = await openPage(`seed=${Seed}&speed=${Speed}&trace`);
  await typeKeys(page, ['2', '5', 'Enter', 'Enter', '0']);
  await page.evaluate(() => window.locusTest.waitAfterNextKey(1.1));
  await page.press('Enter');
  await page.evaluate(() => window.history.back());
  await waitReady(page);
  const keys = '25{Enter}{Enter}0{Enter}{wait 1.1}{F1}';
  const paused = await expectNative(page, 'back-paused', keys);
  assert.ok(paused.trace.at(-2).includes('"event":"pause"'), 'the native run pauses the demonstration');
  await typeKeys(page, ['5']);
  await expectNative(page, 'back-resumed', `${keys}5`);
  await expectNoFault(page);
  await page.close();
});

test('the picture fills the stage sharp at 1024x768 and 1366x768', async () => {
  const native = nativeRun('fill-menu', '');
  for (const [width, height] of [[1024, 768], [1366, 768]]) {
    const page = await openPage(`seed=${Seed}`, width, height);
    const view = await expectNativeStage(page, `fill-${width}x${height}`, native);
    assert.ok(view.widthPx === view.areaWidthPx || view.heightPx === view.areaHeightPx,
      `fill-${width}x${height}: the picture fills the stage one way: ${JSON.stringify(view)}`);
    await expectNoFault(page);
    await page.close();
  }
});

// Whether the browser keeps what it fetched: a file that is not of the site
// (so the service worker passes it on), asked for twice from the browser's
// cache, reaches the server once. (WebKit's automation session keeps
// nothing.)
async function keepsHttpCache(page, site, folder) {
  const url = 'cache-probe.txt';
  fs.writeFileSync(path.join(folder, url), 'probe\n');
  const before = site.urls.get(`/${url}`) ?? 0;
  await page.evaluate((probe) => fetch(probe, { cache: 'force-cache' }).then((response) => response.arrayBuffer())
    .then(() => fetch(probe, { cache: 'force-cache' })).then((response) => response.arrayBuffer()).then(() => true),
  url);
  return (site.urls.get(`/${url}`) ?? 0) - before === 1;
}

test('the first visit fetches each file once and keeps it: the page reloads offline from that copy', async () => {
  const folder = path.join(workDir, 'offline-site');
  fs.cpSync(siteDir, folder, { recursive: true });
  const site = await serveFolder(folder);
  try {
    const page = await openPage(`seed=${Seed}&trace`, 1024, 768, site.origin);
    const version = fs.readFileSync(path.join(folder, 'sw.js'), 'utf8').match(/var Version = '([0-9a-f]+)'/)[1];
    await page.evaluate((name) => navigator.serviceWorker.ready.then(async () => {
      while (!(await caches.keys()).includes(name)) {
        await new Promise((resolve) => requestAnimationFrame(resolve));
      }
      return true;
    }), `locus-${version}`);
    // The glyphs the program does not carry come once the menu is up, and
    // are kept with the rest.
    await page.evaluate(async () => {
      while (!(window.locusState().glyphs === 'done' && await caches.match('glyphs.bin'))) {
        await new Promise((resolve) => requestAnimationFrame(resolve));
      }
      return true;
    });
    if (await keepsHttpCache(page, site, folder)) {
      assert.deepEqual(fetchedTwice(site), [], 'the offline copy is made from what the page fetched');
      assert.equal(site.urls.get('/locus.wasm'), 1);
    } else {
      console.log(`skipped in ${engine}: each file fetched once (no HTTP cache in this engine's automation session)`);
    }
    site.down = true;
    const requestsBefore = site.requests;
    await page.reload();
    await waitReady(page);
    await expectNative(page, 'offline-menu', '');
    await typeKeys(page, ['1']);
    await expectNative(page, 'offline-two-point', '1');
    await page.waitFor(() => window.locusState().glyphs === 'done');
    assert.equal(site.requests, requestsBefore, 'nothing reached the server');
    await expectNoFault(page);
    await page.close();
  } finally {
    await site.close();
  }
});

// What an iPad takes from the page when it is added to the Home Screen, as
// far as this engine shows it.
test('a tablet finds its icons, its web-app tags, both orientations and a keypad without a callout', async () => {
  const page = await openPage(`seed=${Seed}`, 1024, 768);
  const found = await page.evaluate(async () => {
    const meta = (name) => document.querySelector(`meta[name="${name}"]`)?.content ?? null;
    const size = (src) => new Promise((resolve) => {
      const image = new Image();
      image.onload = () => resolve(`${image.naturalWidth}x${image.naturalHeight}`);
      image.onerror = () => resolve('missing');
      image.src = src;
    });
    const touchIcon = document.querySelector('link[rel="apple-touch-icon"]');
    const manifest = await (await fetch(document.querySelector('link[rel="manifest"]').href)).json();
    const maskable = manifest.icons.find((icon) => icon.purpose === 'maskable');
    return {
      touchIcon: [touchIcon.sizes.value, await size(touchIcon.href)],
      meta: ['mobile-web-app-capable', 'apple-mobile-web-app-capable', 'apple-mobile-web-app-title',
        'apple-mobile-web-app-status-bar-style'].map(meta),
      viewport: meta('viewport'),
      orientation: manifest.orientation,
      maskable: maskable && [maskable.sizes, await size(new URL(maskable.src, document.baseURI).href)],
      safeArea: CSS.supports('padding-top', 'env(safe-area-inset-top, 0px)'),
      callout: CSS.supports('-webkit-touch-callout', 'none') ?
        getComputedStyle(document.querySelector('#locus-keypad button')).webkitTouchCallout : null,
    };
  });
  assert.deepEqual(found.touchIcon, ['180x180', '180x180'], 'the apple-touch-icon is 180x180');
  assert.deepEqual(found.meta, ['yes', 'yes', '軌跡', 'black'], 'the page opens without the browser\'s bars');
  assert.match(found.viewport, /viewport-fit=cover/);
  assert.equal(found.orientation, 'any');
  assert.deepEqual(found.maskable, ['512x512', '512x512']);
  assert.ok(found.safeArea, 'the engine knows the safe-area insets');
  if (found.callout === null) {
    console.log(`skipped in ${engine}: the keypad's long-press callout (no -webkit-touch-callout here)`);
  } else {
    assert.equal(found.callout, 'none', 'no callout on a long press of the keypad');
  }
  await page.close();
});

// Safari on an iPad before iPadOS 16.4 has only the prefixed full-screen
// calls: with the standard ones hidden, the page's button still takes the
// stage to full screen, and the program fills it.
test('with only the webkit-prefixed full-screen calls the page still goes full screen', async () => {
  const page = await openPage(`seed=${Seed}`, 1024, 768);
  const prefixed = await page.evaluate(() => {
    if (!('webkitRequestFullscreen' in Element.prototype)) return false;
    for (const [owner, name] of [[Element.prototype, 'requestFullscreen'], [Document.prototype, 'exitFullscreen']]) {
      Object.defineProperty(owner, name, { value: undefined, configurable: true });
    }
    Object.defineProperty(Document.prototype, 'fullscreenElement', { get: () => null, configurable: true });
    return true;
  });
  if (!prefixed) {
    console.log(`skipped in ${engine}: the prefixed full screen (no webkitRequestFullscreen here)`);
    await page.close();
    return;
  }
  await page.click('#locus-fullscreen');
  await waitReady(page, 'fullscreen');
  // The stage is all the browser shows (under Xvfb, with no window manager,
  // the browser's window: its bars go, it does not grow to the screen).
  await page.evaluate(() => new Promise((resolve) => {
    const check = () => {
      const { view } = window.locusState();
      if (view.areaWidthPx === window.innerWidth && view.areaHeightPx === window.innerHeight) resolve(true);
      else requestAnimationFrame(check);
    };
    check();
  }));
  assert.equal(await page.evaluate(() => document.webkitFullscreenElement.id), 'locus-stage');
  await page.evaluate(() => window.LocusWeb.toggleFullscreen());
  await page.evaluate(() => new Promise((resolve) => {
    const check = () => (window.locusState().fullscreen ? requestAnimationFrame(check) : resolve(true));
    check();
  }));
  assert.deepEqual(await page.pageErrors(), []);
  await page.close();
});

test('served by web/serve.sh the site comes compressed, and the page runs as from any server', async () => {
  const serveScript = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../web/serve.sh');
  // Port 0: the server takes a free port, and says which once it listens.
  const { child: serving, port } = await startServerOnAnyPort(serveScript, [siteDir, '0'], { timeoutMs: TimeoutMs });
  try {
    const page = await openPage(`seed=${Seed}&trace`, 1024, 768, `http://127.0.0.1:${port}`);
    await expectNative(page, 'served-menu', '');
    const sizes = await page.evaluate(() => performance.getEntriesByType('resource')
      .filter((entry) => /\/locus\.(js|wasm)$/.test(entry.name))
      .map((entry) => [entry.name.replace(/.*\//, ''), entry.encodedBodySize, entry.decodedBodySize]));
    assert.equal(sizes.length, 2, `both parts of the program loaded: ${JSON.stringify(sizes)}`);
    for (const [name, encoded, decoded] of sizes) {
      assert.ok(encoded > 0 && encoded < decoded / 2, `${name} came compressed: ${encoded} of ${decoded} bytes`);
    }
    await expectNoFault(page);
    await page.close();
  } finally {
    serving.kill();
  }
});

// Keys tapped on the keypad (shown with its button: these engines have no
// touch screen), each when the program waits for it.
async function tapKeys(page, keys) {
  const centres = await page.evaluate(() => Object.fromEntries(
    Array.from(document.querySelectorAll('#locus-keypad [data-key]'), (button) => {
      const box = button.getBoundingClientRect();
      return [button.dataset.key, [box.left + box.width / 2, box.top + box.height / 2]];
    })));
  for (const key of keys) {
    await waitReady(page);
    await page.tap(...centres[key]);
  }
  await waitReady(page);
}

test('the two-point lesson tapped on the keypad to its distance', async () => {
  const page = await openPage(`seed=${Seed}&speed=${Speed}&trace`, 1024, 768);
  if (await page.evaluate(() => document.getElementById('locus-keypad').hidden)) {
    await page.click('#locus-keypad-toggle');
  }
  await waitReady(page);
  try {
    await tapKeys(page, ['1']);
  } catch (error) {
    if (!/WebDriver|touch|not supported|unsupported/i.test(String(error))) throw error;
    console.log(`skipped in ${engine}: the keypad tapped (no touch input here: ${error.message})`);
    await page.close();
    return;
  }
  await expectNative(page, 'tapped-figure', '1');
  await tapKeys(page, ['9', 'Backspace', '8', 'Enter']);
  await expectNative(page, 'tapped-distance', '19{BS}8{Enter}');
  await expectNoFault(page);
  await page.close();
});
