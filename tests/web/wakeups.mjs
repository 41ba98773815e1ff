// Counts how often the page wakes while the lesson waits at a prompt and
// nothing on the picture changes: the callbacks of timers, animation frames
// and message ports that run on the page's thread, over a few seconds of
// wall time at the menu and at the two-point lesson's distance prompt; and
// those and how busy the page's thread is during the two-line demonstration
// (Chromium's TaskDuration), at 1366x768. A measurement, not a test: it prints figures.
//
//   node wakeups.mjs SITE_DIR [SECONDS] [CHROMIUM]

import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import { chromium } from 'playwright-core';

const [siteDir, secondsText = '5', chromiumPath = '/usr/bin/chromium'] = process.argv.slice(2);
if (!siteDir) {
  console.error('usage: node wakeups.mjs SITE_DIR [SECONDS] [CHROMIUM]');
  process.exit(2);
}
const seconds = Number(secondsText);
const root = path.resolve(siteDir);
const types = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css', '.wasm': 'application/wasm' };
const server = http.createServer((request, response) => {
  const pathname = new URL(request.url, 'http://127.0.0.1').pathname;
  const file = path.join(root, pathname.endsWith('/') ? `${pathname}index.html` : pathname);
  if (!file.startsWith(root + path.sep) || !fs.existsSync(file)) {
    response.writeHead(404).end();
    return;
  }
  response.writeHead(200, { 'content-type': types[path.extname(file)] || 'application/octet-stream' });
  response.end(fs.readFileSync(file));
});
await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
const origin = `http://127.0.0.1:${server.address().port}`;
const browser = await chromium.launch({ executablePath: chromiumPath, args: ['--disable-gpu'] });
const context = await browser.newContext({ viewport: { width: 1366, height: 768 } });
// Every callback that the page's thread runs for a timer, a frame or a port.
await context.addInitScript(() => {
  const counts = { timers: 0, frames: 0, messages: 0 };
  window.wakeCounts = counts;
  const setTimeoutOriginal = window.setTimeout;
  window.setTimeout = (callback, ...rest) =>
    setTimeoutOriginal((...args) => { counts.timers++; callback(...args); }, ...rest);
  const setIntervalOriginal = window.setInterval;
  window.setInterval = (callback, ...rest) =>
    setIntervalOriginal((...args) => { counts.timers++; callback(...args); }, ...rest);
  const frameOriginal = window.requestAnimationFrame;
  window.requestAnimationFrame = (callback) => frameOriginal((time) => { counts.frames++; callback(time); });
  const descriptor = Object.getOwnPropertyDescriptor(MessagePort.prototype, 'onmessage');
  Object.defineProperty(MessagePort.prototype, 'onmessage', {
    set(handler) { descriptor.set.call(this, (event) => { counts.messages++; handler(event); }); },
    get() { return descriptor.get.call(this); },
  });
});
const page = await context.newPage();
await page.goto(`${origin}/?seed=5`);
const ready = () => page.waitForFunction(() => window.locusState && window.locusState().ready, null, { timeout: 60000 });

// The callbacks over the next few seconds, a second.
async function countWakeups(where) {
  const before = await page.evaluate(() => ({ ...window.wakeCounts }));
  await page.waitForTimeout(seconds * 1000);
  const after = await page.evaluate(() => ({ ...window.wakeCounts }));
  const per = (name) => ((after[name] - before[name]) / seconds).toFixed(1);
  console.log(`${where}: ${per('timers')} timer, ${per('frames')} animation frame and ${per('messages')} ` +
    `message callbacks a second over ${seconds} s`);
}

async function measure(where) {
  await ready();
  // Let the frames after the last change pass first.
  await page.waitForTimeout(500);
  await countWakeups(where);
}

await measure('menu');
await page.keyboard.press('1');
await measure('distance prompt');

// The two-line demonstration: the share of wall time the page's thread
// spends on tasks.
const session = await context.newCDPSession(page);
await session.send('Performance.enable');
const taskSeconds = async () => (await session.send('Performance.getMetrics')).metrics
  .find((metric) => metric.name === 'TaskDuration').value;
await page.goto(`${origin}/?seed=5`);
for (const key of ['2', '5', 'Enter', 'Enter', '0', 'Enter']) {
  await ready();
  await page.keyboard.press(key);
}
await page.waitForTimeout(1000);
const busyBefore = await taskSeconds();
await countWakeups('two-line demonstration');
const busy = (await taskSeconds()) - busyBefore;
console.log(`two-line demonstration: the page's thread busy ${(100 * busy / seconds).toFixed(1)}% of ${seconds} s`);
await browser.close();
server.close();
