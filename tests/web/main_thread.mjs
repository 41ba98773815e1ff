// Measures the page's share of the browser's main thread during the two-line
// demonstration, in each engine the end-to-end test drives (Chromium,
// Firefox ESR, WebKitGTK), at 1366x768: the time spent in the callbacks by
// which the program runs (timers, animation frames, message ports), summed
// over a few seconds of wall time. In Chromium it also gives the thread's
// whole task time (the DevTools protocol's TaskDuration), which takes in
// the browser's own work for the page: style, layout and drawing the canvas.
// A benchmark, not a test: it prints figures and asserts nothing. Firefox
// rounds performance.now() (to 0.1 ms or coarser without cross-origin
// isolation), so its figure is the rougher.
//
//   node main_thread.mjs SITE_DIR [SECONDS] [CHROMIUM] [FIREFOX]

import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

import { chromium } from 'playwright-core';

import { launchFirefox, launchWebKit, MiniBrowser } from './engines.mjs';
import { serveFolder } from './harness.mjs';

const [siteDir, secondsText = '10', chromiumPath = '/usr/bin/chromium',
  firefoxPath = '/usr/bin/firefox-esr'] = process.argv.slice(2);
if (!siteDir) {
  console.error('usage: node main_thread.mjs SITE_DIR [SECONDS] [CHROMIUM] [FIREFOX]');
  process.exit(2);
}
const seconds = Number(secondsText);
const TimeoutMs = 60000;

// Runs first in the page: every callback of a timer, a frame or a port is
// timed, and the sum kept in window.mainThreadBusyMs.
function instrument() {
  window.mainThreadBusyMs = 0;
  const timed = (callback) => function timedCallback(...args) {
    const start = performance.now();
    try {
      return callback.apply(this, args);
    } finally {
      window.mainThreadBusyMs += performance.now() - start;
    }
  };
  for (const name of ['setTimeout', 'setInterval']) {
    const original = window[name];
    window[name] = (callback, ...rest) =>
      original(typeof callback === 'function' ? timed(callback) : callback, ...rest);
  }
  const frame = window.requestAnimationFrame;
  window.requestAnimationFrame = (callback) => frame(timed(callback));
  const descriptor = Object.getOwnPropertyDescriptor(MessagePort.prototype, 'onmessage');
  Object.defineProperty(MessagePort.prototype, 'onmessage', {
    set(handler) { descriptor.set.call(this, handler ? timed(handler) : handler); },
    get() { return descriptor.get.call(this); },
  });
}

// The site, with the instrumentation as the first script of its page.
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'locus-main-thread-'));
const site = path.join(work, 'site');
fs.cpSync(siteDir, site, { recursive: true });
const index = path.join(site, 'index.html');
fs.writeFileSync(index, fs.readFileSync(index, 'utf8')
  .replace('<head>', `<head>\n<script>(${instrument.toString()})();</script>`));
const server = await serveFolder(site);

// The two-line lesson's demonstration, as wakeups.mjs starts it: a distance
// answered, then 0.
async function measure(page, taskSeconds) {
  const ready = () => page.waitFor(() => window.locusState && window.locusState().ready, null, TimeoutMs);
  await page.goto(`${server.origin}/?seed=5`);
  for (const key of ['2', '5', 'Enter', 'Enter', '0', 'Enter']) {
    await ready();
    await page.press(key);
  }
  await new Promise((resolve) => setTimeout(resolve, 1000));
  const before = { busy: await page.evaluate(() => window.mainThreadBusyMs), task: await taskSeconds() };
  await new Promise((resolve) => setTimeout(resolve, seconds * 1000));
  const after = { busy: await page.evaluate(() => window.mainThreadBusyMs), task: await taskSeconds() };
  const state = await page.evaluate(() => window.locusState());
  return {
    busyPercent: (after.busy - before.busy) / (10 * seconds),
    taskPercent: after.task === null ? null : (100 * (after.task - before.task)) / seconds,
    frames: state.frames,
  };
}

// Chromium through Playwright, behind the same small page interface as the
// other engines.
async function launchChromium() {
  const browser = await chromium.launch({ executablePath: chromiumPath, args: ['--disable-gpu'] });
  const context = await browser.newContext({ viewport: { width: 1366, height: 768 } });
  const raw = await context.newPage();
  const session = await context.newCDPSession(raw);
  await session.send('Performance.enable');
  const page = {
    goto: (url) => raw.goto(url),
    evaluate: (fn, argument = null) => raw.evaluate(fn, argument),
    waitFor: (fn, argument, timeoutMs) => raw.waitForFunction(fn, argument, { timeout: timeoutMs }),
    press: (key) => raw.keyboard.press(key),
    taskSeconds: async () => (await session.send('Performance.getMetrics')).metrics
      .find((metric) => metric.name === 'TaskDuration').value,
  };
  return { version: `Chromium ${browser.version()}`, page, close: () => browser.close() };
}

const Engines = {
  chromium: { needs: chromiumPath, launch: launchChromium },
  firefox: {
    needs: firefoxPath,
    launch: async () => {
      const browser = await launchFirefox(firefoxPath, fs.mkdtempSync(path.join(work, 'firefox-')));
      const page = await browser.newPage();
      await page.resize(1366, 768);
      return { version: browser.version, page, close: () => browser.close() };
    },
  },
  webkit: {
    needs: MiniBrowser,
    launch: async () => {
      const browser = await launchWebKit(fs.mkdtempSync(path.join(work, 'webkit-')));
      const page = await browser.newPage();
      await page.resize(1366, 768);
      return { version: browser.version, page, close: () => browser.close() };
    },
  },
};

try {
  for (const [name, engine] of Object.entries(Engines)) {
    if (!fs.existsSync(engine.needs)) {
      console.log(`${name}: not measured: ${engine.needs} is not installed`);
      continue;
    }
    const browser = await engine.launch();
    try {
      const taskSeconds = browser.page.taskSeconds ?? (async () => null);
      const figures = await measure(browser.page, taskSeconds);
      const task = figures.taskPercent === null ? ''
        : `; the thread's whole task time ${figures.taskPercent.toFixed(2)}%`;
      console.log(`${browser.version}: the page's callbacks ${figures.busyPercent.toFixed(2)}% of ` +
        `${seconds} s of the two-line demonstration${task} (${figures.frames} frames)`);
    } finally {
      await browser.close();
    }
  }
} finally {
  await server.close();
  fs.rmSync(work, { recursive: true, force: true });
}
