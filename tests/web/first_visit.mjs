// Measures a pupil's first visit on a slow school link, in headless
// Chromium: the time from the address to the menu shown and waiting for a
// key, and the bytes and requests that reached the server until the offline
// copy was kept, for the site served by web/serve.sh (compressed) and by
// Python's plain http.server side by side. The link is throttled as a busy
// school network and an old Chromebook: 1.6 Mbit/s, 150 ms, the CPU 4x
// slower. A benchmark, not a test: it prints figures and asserts nothing.
//
//   node first_visit.mjs SITE_DIR SOURCE_DIR [RUNS] [CHROMIUM]

import fs from 'node:fs';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';

import { chromium } from 'playwright-core';

import { startServerOnAnyPort, withUtf8Locale } from './harness.mjs';

const [siteDir, sourceDir, runsText = '3', chromiumPath = '/usr/bin/chromium'] = process.argv.slice(2);
if (!siteDir || !sourceDir) {
  console.error('usage: node first_visit.mjs SITE_DIR SOURCE_DIR [RUNS] [CHROMIUM]');
  process.exit(2);
}

// A TCP relay in front of the server that counts the bytes it sends back
// and the connections.
async function countingRelay(targetPort) {
  const counted = { bytes: 0 };
  const relay = net.createServer((client) => {
    const upstream = net.connect(targetPort, '127.0.0.1');
    client.pipe(upstream);
    upstream.on('data', (chunk) => { counted.bytes += chunk.length; });
    upstream.pipe(client);
    const close = () => { client.destroy(); upstream.destroy(); };
    client.on('error', close);
    upstream.on('error', close);
  });
  await new Promise((resolve) => relay.listen(0, '127.0.0.1', resolve));
  counted.port = relay.address().port;
  counted.close = () => new Promise((resolve) => relay.close(resolve));
  return counted;
}

// Each on port 0: it takes a free port and prints it in its address.
const Servers = {
  'web/serve.sh (compressed)': [path.join(sourceDir, 'web', 'serve.sh'), [siteDir, '0', '--verbose']],
  'python3 -m http.server (plain)': ['python3', ['-u', '-m', 'http.server', '--bind', '127.0.0.1',
    '--directory', siteDir, '0']],
};

async function visit([program, args]) {
  const { child: server, port } = await startServerOnAnyPort(program, args);
  let requests = 0;
  server.stderr.on('data', (chunk) => { requests += (String(chunk).match(/"GET /g) || []).length; });
  const relay = await countingRelay(port);
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'locus-first-visit-'));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: chromiumPath, args: ['--disable-gpu', '--no-first-run'], env: withUtf8Locale(),
    viewport: { width: 1366, height: 768 },
  });
  try {
    const page = context.pages()[0] ?? await context.newPage();
    const session = await context.newCDPSession(page);
    await session.send('Network.enable');
    await session.send('Network.emulateNetworkConditions', {
      offline: false, latency: 150, downloadThroughput: 1.6e6 / 8, uploadThroughput: 0.8e6 / 8,
    });
    await session.send('Emulation.setCPUThrottlingRate', { rate: 4 });
    const start = Date.now();
    await page.goto(`http://127.0.0.1:${relay.port}/`);
    await page.waitForFunction(() => window.locusState && window.locusState().ready, null, { timeout: 120000 });
    const menuMs = Date.now() - start;
    await page.waitForFunction(() => caches.keys().then((keys) => keys.some((key) => key.startsWith('locus-'))),
      null, { timeout: 120000, polling: 100 });
    await page.evaluate(() => navigator.serviceWorker.ready.then(() => true));
    return { menuMs, bytes: relay.bytes, requests };
  } finally {
    await context.close();
    await relay.close();
    server.kill();
    fs.rmSync(profile, { recursive: true, force: true });
  }
}

const runs = Number(runsText);
for (const [name, command] of Object.entries(Servers)) {
  const results = [];
  for (let run = 0; run < runs; run++) results.push(await visit(command));
  const times = results.map((result) => (result.menuMs / 1000).toFixed(2)).join(', ');
  const bytes = results.map((result) => Math.round(result.bytes / 1024)).join(', ');
  const requests = results.map((result) => result.requests).join(', ');
  console.log(`${name}: to the menu ${times} s; first visit ${bytes} KB in ${requests} requests`);
}
