// Measures the page's share of the browser's main thread during the two-line
// demonstration, in each engine the end-to-end test drives (Chromium,
// Firefox ESR, WebKitGTK), at 1366x768: the time spent in the program (its
// WebAssembly and what it calls of the page), summed over a few seconds of
// wall time. In Chromium it also gives the thread's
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

// Runs first in the page: every call into the program's WebAssembly, and
// so what the program calls of the page from there (the picture's
// putImageData among them), is timed, nested calls once, and the sum kept
// in window.mainThreadBusyMs. The program resumes from its sleeps in
// promise callbacks, after the timer or frame that woke it has returned, so
// timing those callbacks alone would miss it.
function instrument() {
  window.mainThreadBusyMs = 0;
  let depth = 0;
  let started = 0;
  const timed = (fn) => function timedExport(...args) {
    if (depth++ === 0) started = performance.now();
    try {
      return fn.apply(this, args);
    } finally {
      if (--depth === 0) window.mainThreadBusyMs += performance.now() - started;
    }
  };
  const wrapInstance = (instance) => {
    const exports = {};
    for (const [name, value] of Object.entries(instance.exports)) {
      exports[name] = typeof value === 'function' ? timed(value) : value;
    }
    return { exports };
  };
  // instantiate gives an Instance for a Module, and a module with its
  // instance for bytes; instantiateStreaming the latter.
  const wrapResult = (result) => (result instanceof WebAssembly.Instance ? wrapInstance(result)
    : { module: result.module, instance: wrapInstance(result.instance) });
  const instantiate = WebAssembly.instantiate;
  WebAssembly.instantiate = (...args) => instantiate(...args).then(wrapResult);
  const streaming = WebAssembly.instantiateStreaming;
  if (streaming) {
    WebAssembly.instantiateStreaming = (...args) => streaming(...args).then(wrapResult);
  }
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
      console.log(`${browser.version}: the program ${figures.busyPercent.toFixed(2)}% of ` +
        `${seconds} s of the two-line demonstration${task} (${figures.frames} frames)`);
    } finally {
      await browser.close();
    }
  }
} finally {
  await server.close();
  fs.rmSync(work, { recursive: true, force: true });
}
