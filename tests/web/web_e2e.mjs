// The web version tested as a person would use it: the built site is served
// on 127.0.0.1, headless Chromium opens the page, the keys are typed through
// the browser's keyboard (and an input method), and the canvas's pixels are
// compared with the headless native run's pictures for the same seed and
// keys: they must be identical. The traces must tell the same story too.
//
//   node web_e2e.mjs SITE_DIR LOCUS WORK_DIR [CHROMIUM]
//
// SITE_DIR is the built site (build/web/site), LOCUS the native executable,
// WORK_DIR receives the pictures of any mismatch. Exits with 77, which CTest
// counts as skipped, when the site or playwright-core is missing.

import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import { test, before, after } from 'node:test';
import { fileURLToPath } from 'node:url';
import zlib from 'node:zlib';

const [siteDir, locus, workDir, chromiumPath = '/usr/bin/chromium'] = process.argv.slice(2);
const SkipStatus = 77;
if (!siteDir || !locus || !workDir) {
  console.error('usage: node web_e2e.mjs SITE_DIR LOCUS WORK_DIR [CHROMIUM]');
  process.exit(2);
}
if (!fs.existsSync(path.join(siteDir, 'locus.wasm'))) {
  console.log(`skipped: no web build in ${siteDir} (./dev.sh web builds it)`);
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

fs.rmSync(workDir, { recursive: true, force: true });
fs.mkdirSync(workDir, { recursive: true });

// --- PNG files: the native pictures are 8-bit RGB; mismatches are written
// out the same way. ---

function paeth(left, up, upLeft) {
  const estimate = left + up - upLeft;
  const toLeft = Math.abs(estimate - left);
  const toUp = Math.abs(estimate - up);
  const toUpLeft = Math.abs(estimate - upLeft);
  if (toLeft <= toUp && toLeft <= toUpLeft) return left;
  return toUp <= toUpLeft ? up : upLeft;
}

function decodePng(file) {
  const data = fs.readFileSync(file);
  let offset = 8;
  let width = 0;
  let height = 0;
  let channels = 3;
  const compressed = [];
  while (offset < data.length) {
    const length = data.readUInt32BE(offset);
    const type = data.toString('latin1', offset + 4, offset + 8);
    const body = data.subarray(offset + 8, offset + 8 + length);
    if (type === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      // 8-bit RGB, or RGBA as a browser saves a canvas.
      assert.ok(body[8] === 8 && (body[9] === 2 || body[9] === 6) && body[12] === 0,
        `${file}: not 8-bit RGB or RGBA without interlacing`);
      channels = body[9] === 6 ? 4 : 3;
    } else if (type === 'IDAT') {
      compressed.push(body);
    }
    offset += 12 + length;
  }
  const raw = zlib.inflateSync(Buffer.concat(compressed));
  const stride = width * channels;
  const samples = Buffer.alloc(stride * height);
  for (let y = 0; y < height; y++) {
    const filter = raw[y * (stride + 1)];
    const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let x = 0; x < stride; x++) {
      const left = x >= channels ? samples[y * stride + x - channels] : 0;
      const up = y > 0 ? samples[(y - 1) * stride + x] : 0;
      const upLeft = x >= channels && y > 0 ? samples[(y - 1) * stride + x - channels] : 0;
      const predictor = [0, left, up, (left + up) >> 1, paeth(left, up, upLeft)][filter];
      samples[y * stride + x] = (line[x] + predictor) & 0xff;
    }
  }
  if (channels === 3) {
    return { width, height, rgb: samples };
  }
  const rgb = Buffer.alloc(width * height * 3);
  for (let i = 0; i < width * height; i++) {
    assert.equal(samples[i * 4 + 3], 255, `${file}: a pixel that is not opaque`);
    samples.copy(rgb, i * 3, i * 4, i * 4 + 3);
  }
  return { width, height, rgb };
}

const crcTable = Array.from({ length: 256 }, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});

function crc32(buffer) {
  let c = 0xffffffff;
  for (const byte of buffer) c = crcTable[(c ^ byte) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}

function writePng(file, { width, height, rgb }) {
  const chunk = (type, body) => {
    const head = Buffer.alloc(8);
    head.writeUInt32BE(body.length, 0);
    head.write(type, 4, 'latin1');
    const tail = Buffer.alloc(4);
    tail.writeUInt32BE(crc32(Buffer.concat([head.subarray(4), body])), 0);
    return Buffer.concat([head, body, tail]);
  };
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width, 0);
  header.writeUInt32BE(height, 4);
  header.set([8, 2, 0, 0, 0], 8);
  const lines = [];
  for (let y = 0; y < height; y++) {
    lines.push(Buffer.from([0]), rgb.subarray(y * width * 3, (y + 1) * width * 3));
  }
  fs.writeFileSync(file, Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    chunk('IHDR', header),
    chunk('IDAT', zlib.deflateSync(Buffer.concat(lines))),
    chunk('IEND', Buffer.alloc(0)),
  ]));
}

// --- The native headless run: the reference. ---

// The picture is taken by the script itself when the program waits for the
// next key, as the page shows it then (a prompt's cursor included), and the
// trace tells what happened up to there.
function nativeRun(name, keys) {
  const shot = path.join(workDir, `${name}.expected.png`);
  const trace = path.join(workDir, `${name}.expected.jsonl`);
  execFileSync(locus, ['--headless', '--seed', String(Seed), '--keys', `${keys}{shot ${shot}}`, '--trace', trace]);
  // A run that the program itself ends leaves no picture.
  return {
    picture: fs.existsSync(shot) ? decodePng(shot) : null,
    trace: fs.readFileSync(trace, 'utf8').split('\n').filter(Boolean),
  };
}

// What happened, without when: the keys reach the page later than a script
// types them, so the times differ while the events do not.
function story(lines) {
  return lines.map((line) => {
    const event = JSON.parse(line);
    delete event.t;
    return JSON.stringify(event);
  });
}

// --- The page. ---

const mimeTypes = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.wasm': 'application/wasm',
};

let server;
let browser;
let origin;

before(async () => {
  const root = path.resolve(siteDir);
  server = http.createServer((request, response) => {
    const pathname = decodeURIComponent(new URL(request.url, 'http://127.0.0.1').pathname);
    const file = path.join(root, pathname.endsWith('/') ? `${pathname}index.html` : pathname);
    if (!file.startsWith(root + path.sep)) {
      response.writeHead(403).end();
      return;
    }
    fs.readFile(file, (error, body) => {
      if (error) {
        response.writeHead(404).end();
        return;
      }
      response.writeHead(200, { 'content-type': mimeTypes[path.extname(file)] || 'application/octet-stream' });
      response.end(body);
    });
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  origin = `http://127.0.0.1:${server.address().port}`;
  browser = await chromium.launch({
    executablePath: chromiumPath,
    args: ['--disable-gpu', '--no-first-run', '--no-default-browser-check', '--disable-extensions'],
  });
});

after(async () => {
  await browser?.close();
  server?.close();
});

async function openPage(query, viewport = { width: 1280, height: 720 }) {
  const context = await browser.newContext({ viewport, deviceScaleFactor: 1 });
  // The page reaches nothing but the server here.
  await context.route('**/*', (route) =>
    route.request().url().startsWith(origin) ? route.continue() : route.abort());
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (error) => errors.push(error.message));
  page.errors = errors;
  await page.goto(`${origin}/?${query}`);
  await waitReady(page);
  return page;
}

function state(page) {
  return page.evaluate(() => window.locusState());
}

// Until the program waits for a key with nothing left to read.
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

async function canvasPicture(page) {
  const base64 = await page.evaluate(([width, height]) => {
    const canvas = document.getElementById('locus-screen');
    const rgba = canvas.getContext('2d').getImageData(0, 0, width, height).data;
    let text = '';
    for (let i = 0; i < rgba.length; i += 4) {
      text += String.fromCharCode(rgba[i], rgba[i + 1], rgba[i + 2]);
    }
    return btoa(text);
  }, [Width, Height]);
  return { width: Width, height: Height, rgb: Buffer.from(base64, 'base64') };
}

function differingPixels(actual, expected) {
  if (actual.width !== expected.width || actual.height !== expected.height) {
    return actual.width * actual.height;
  }
  let count = 0;
  for (let i = 0; i < actual.rgb.length; i += 3) {
    if (actual.rgb[i] !== expected.rgb[i] || actual.rgb[i + 1] !== expected.rgb[i + 1] ||
        actual.rgb[i + 2] !== expected.rgb[i + 2]) {
      count++;
    }
  }
  return count;
}

async function expectNativePicture(page, name, expected) {
  const actual = await canvasPicture(page);
  const differing = differingPixels(actual, expected.picture);
  if (differing !== 0) {
    writePng(path.join(workDir, `${name}.actual.png`), actual);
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

  await typeKeys(page, ['x', '1']);
  await expectNativePicture(page, 'two-point-figure', nativeRun('two-point-figure', 'x1'));

  // A slip corrected with Backspace, then the construction to its pause.
  let keys = 'x19{BS}8{Enter}';
  await typeKeys(page, ['9', 'Backspace', '8', 'Enter']);
  let native = nativeRun('two-point-distance', keys);
  await expectNativePicture(page, 'two-point-distance', native);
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
  native = nativeRun('two-line-end-prompt', '2５{Enter}{Enter}0{Enter}');
  await expectNativePicture(page, 'two-line-end-prompt', native);

  // 1 ends the program; the page says so.
  await page.keyboard.press('1');
  await page.waitForFunction(() => window.locusState().ended, null, { timeout: TimeoutMs });
  native = nativeRun('two-line-ended', '2５{Enter}{Enter}0{Enter}1');
  await expectNativeStory(page, 'two-line-ended', native);
  assert.equal((await state(page)).status, 0);
  assert.equal(await page.isVisible('#locus-ended'), true);
  assert.deepEqual(page.errors, []);
  await page.context().close();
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
  const context = await browser.newContext();
  const page = await context.newPage();
  await page.goto(`${origin}/?seed=abc`);
  await page.waitForFunction(() => window.locusState && window.locusState().ended, null, { timeout: TimeoutMs });
  assert.match((await state(page)).startError, /invalid value for --seed: "abc"/);
  assert.match(await page.textContent('#locus-ended'), /invalid value for --seed/);
  await context.close();

  const muted = await openPage(`seed=${Seed}&speed=${Speed}&mute`);
  // The key that ends the pause after the construction beeps.
  await typeKeys(muted, ['1', '8', 'Enter', 'Enter']);
  const current = await state(muted);
  assert.equal(current.beeps, 1, 'the program beeps');
  assert.equal(current.beepsPlayed, 0, 'and no sound is played');
  await muted.context().close();
});

test('the picture is shown at whole factors, sharp, and full screen comes and goes with F11 and the button', async () => {
  const page = await openPage(`seed=${Seed}`, { width: 1400, height: 1000 });
  const size = () => page.evaluate(() => {
    const canvas = document.getElementById('locus-screen');
    return [canvas.clientWidth, canvas.clientHeight, getComputedStyle(canvas).imageRendering];
  });
  assert.deepEqual(await size(), [2 * Width, 2 * Height, 'pixelated']);

  // Every pixel shown is the native pixel, doubled.
  const shot = path.join(workDir, 'menu-doubled.actual.png');
  await page.locator('#locus-screen').screenshot({ path: shot });
  const doubled = decodePng(shot);
  const native = nativeRun('menu-doubled', '').picture;
  const expected = { width: 2 * Width, height: 2 * Height, rgb: Buffer.alloc(4 * Width * Height * 3) };
  for (let y = 0; y < expected.height; y++) {
    for (let x = 0; x < expected.width; x++) {
      native.rgb.copy(expected.rgb, (y * expected.width + x) * 3, ((y >> 1) * Width + (x >> 1)) * 3,
        ((y >> 1) * Width + (x >> 1)) * 3 + 3);
    }
  }
  assert.equal(differingPixels(doubled, expected), 0, 'the doubled picture is sharp');

  // The stage fills the screen, the picture still at a whole factor.
  await page.keyboard.press('F11');
  await page.waitForFunction(() => window.locusState().fullscreen, null, { timeout: TimeoutMs });
  const [width, height] = await size();
  assert.ok(width % Width === 0 && width / Width === height / Height, `a whole factor in full screen: ${width}x${height}`);
  await page.keyboard.press('F11');
  await page.waitForFunction(() => !window.locusState().fullscreen, null, { timeout: TimeoutMs });
  await page.click('#locus-fullscreen');
  await page.waitForFunction(() => window.locusState().fullscreen, null, { timeout: TimeoutMs });
  await page.keyboard.press('F11');
  await page.waitForFunction(() => !window.locusState().fullscreen, null, { timeout: TimeoutMs });
  assert.deepEqual(await size(), [2 * Width, 2 * Height, 'pixelated']);
  // The keys still reach the lesson.
  await typeKeys(page, ['1']);
  assert.equal((await state(page)).keys, 1);
  await page.context().close();
});

test('画像を保存 downloads the picture of the moment as a PNG at 640x430, whatever its size on the page', async () => {
  const page = await openPage(`seed=${Seed}&speed=${Speed}`, { width: 1600, height: 1000 });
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
