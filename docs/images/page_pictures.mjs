// The web page's pictures of docs/images, from the built site in headless
// Chromium at the devices of a class (an iPad held either way, a
// Chromebook, a desktop), the keys typed or tapped as a person would.
//
//   node page_pictures.mjs SITE_DIR OUT_DIR [CHROMIUM]
//
// Writes NAME.png for each picture into OUT_DIR, and stages.json: for each,
// the rectangle of the lesson's picture in real pixels, which the program
// draws pixel for pixel (the toolbar, keypad and footer around it are the
// browser's text, antialiased with the machine's fonts). Takes
// playwright-core from tests/web (npm ci --prefix tests/web); exits with 77
// when it or the site is missing.

import fs from 'node:fs';
import { createRequire } from 'node:module';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import { serveFolder, withUtf8Locale } from '../../tests/web/harness.mjs';

const SkipStatus = 77;
const [siteDir, outDir, chromiumPath = '/usr/bin/chromium'] = process.argv.slice(2);
if (!siteDir || !outDir) {
  console.error('usage: node page_pictures.mjs SITE_DIR OUT_DIR [CHROMIUM]');
  process.exit(2);
}
if (!fs.existsSync(path.join(siteDir, 'locus.wasm'))) {
  console.log(`skipped: no web build in ${siteDir} (./dev.sh test or ./dev.sh docs builds the web-test preset's)`);
  process.exit(SkipStatus);
}
const testsWeb = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../tests/web');
let chromium;
try {
  ({ chromium } = createRequire(path.join(testsWeb, 'package.json'))('playwright-core'));
} catch {
  console.log(`skipped: playwright-core is not installed (npm ci --prefix ${testsWeb})`);
  process.exit(SkipStatus);
}

const Seed = 5;
const Speed = 10;
const TimeoutMs = 60000;
const ChromeOsAgent = 'Mozilla/5.0 (X11; CrOS x86_64 14541.0.0) AppleWebKit/537.36 (KHTML, like Gecko) ' +
  'Chrome/120.0.0.0 Safari/537.36';
const Devices = {
  'ipad-landscape': { viewport: { width: 1024, height: 768 }, deviceScaleFactor: 2, hasTouch: true, isMobile: true },
  'ipad-portrait': { viewport: { width: 768, height: 1024 }, deviceScaleFactor: 2, hasTouch: true, isMobile: true },
  chromebook: { viewport: { width: 1366, height: 768 }, deviceScaleFactor: 1, hasTouch: true, userAgent: ChromeOsAgent },
  'desktop-1366x768': { viewport: { width: 1366, height: 768 }, deviceScaleFactor: 1 },
  'desktop-1320x960': { viewport: { width: 1320, height: 960 }, deviceScaleFactor: 1 },
};

// Each picture: the device, and the steps from the opened page: keys
// typed or keypad buttons tapped, each when the program waits for it; a
// wait after the next key (as a key script's {wait S}); and buttons tapped
// at once, the first when the program waits, the next without waiting
// (so that 一時停止 meets the demonstration in the wait of its sixth step);
// and F11, until the stage is the whole screen.
const Pictures = [
  { name: 'web-fill-1366x768', device: 'desktop-1366x768', steps: [{ fullScreen: true }] },
  { name: 'web-chromebook', device: 'chromebook', steps: [] },
  { name: 'web-two-point', device: 'desktop-1320x960', steps: [{ type: ['1', '8', 'Enter'] }] },
  {
    name: 'web-ipad-landscape', device: 'ipad-landscape',
    steps: [{ tap: ['1', '8', 'Enter', 'Enter', '0'] }, { waitAfterNextKey: 1.1 }, { tapAtOnce: ['Enter', 'F1'] }],
  },
  { name: 'web-ipad-portrait', device: 'ipad-portrait', steps: [{ tap: ['2', '5', 'Enter'] }] },
];

async function waitReady(page) {
  await page.waitForFunction(() => window.locusState && window.locusState().ready, null, { timeout: TimeoutMs });
}

// A finger on the keypad's button, at once (page.tap's checks take frames,
// and a key meant for a demonstration's wait would come too late).
async function tap(page, key) {
  const [x, y] = await page.evaluate((wanted) => {
    const box = document.querySelector(`#locus-keypad [data-key="${wanted}"]`).getBoundingClientRect();
    return [box.left + box.width / 2, box.top + box.height / 2];
  }, key);
  await page.touchscreen.tap(x, y);
}

async function draw(browser, origin, { name, device, steps }) {
  const context = await browser.newContext({ ...Devices[device], serviceWorkers: 'block' });
  await context.route('**/*', (route) =>
    route.request().url().startsWith(origin) ? route.continue() : route.abort());
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (error) => errors.push(error.message));
  await page.goto(`${origin}/?seed=${Seed}&speed=${Speed}`);
  await waitReady(page);
  for (const step of steps) {
    for (const key of step.type ?? []) {
      await waitReady(page);
      await page.keyboard.press(key);
    }
    for (const key of step.tap ?? []) {
      await waitReady(page);
      await tap(page, key);
    }
    for (const [index, key] of (step.tapAtOnce ?? []).entries()) {
      if (index === 0) await waitReady(page);
      await tap(page, key);
    }
    if (step.fullScreen) {
      await page.keyboard.press('F11');
      await page.waitForFunction(() => window.locusState().fullscreen &&
        window.locusState().view.areaWidthPx === window.innerWidth * window.devicePixelRatio &&
        window.locusState().view.areaHeightPx === window.innerHeight * window.devicePixelRatio,
      null, { timeout: TimeoutMs });
    }
    if (step.waitAfterNextKey) {
      await page.evaluate((seconds) => window.locusTest.waitAfterNextKey(seconds), step.waitAfterNextKey);
    }
  }
  await waitReady(page);
  // The focus leaves the keypad, whose last tapped button would otherwise
  // show its ring, and the page's fonts are all in.
  await page.evaluate(() => document.activeElement?.blur?.());
  await page.evaluate(() => document.fonts.ready);
  const stage = await page.evaluate(() => {
    const { view } = window.locusState();
    const box = document.getElementById('locus-stage').getBoundingClientRect();
    return {
      left: Math.ceil(box.left * view.ratio - 1e-6),
      top: Math.ceil(box.top * view.ratio - 1e-6),
      width: view.areaWidthPx,
      height: view.areaHeightPx,
    };
  });
  await page.screenshot({ path: path.join(outDir, `${name}.png`) });
  await context.close();
  if (errors.length > 0) {
    throw new Error(`${name}: the page reported ${errors.join('; ')}`);
  }
  return stage;
}

fs.mkdirSync(outDir, { recursive: true });
const server = await serveFolder(siteDir);
const browser = await chromium.launch({
  executablePath: chromiumPath,
  args: ['--disable-gpu', '--no-first-run', '--no-default-browser-check', '--disable-extensions',
    '--font-render-hinting=none'],
  env: withUtf8Locale(),
});
const stages = {};
try {
  for (const picture of Pictures) {
    stages[`${picture.name}.png`] = await draw(browser, server.origin, picture);
    console.log(`drew ${picture.name}.png`);
  }
} finally {
  await browser.close();
  await server.close();
}
fs.writeFileSync(path.join(outDir, 'stages.json'), `${JSON.stringify(stages, null, 2)}\n`);
