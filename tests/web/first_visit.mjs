// Measures a pupil's first visit on a slow school link, in headless
// Chromium: the time from the address to the menu shown and waiting for a
// key, and the bytes and requests that reached the browser from the server,
// for the site served by web/serve.sh (compressed) and by Python's plain
// http.server side by side. The link is throttled as a busy school network
// and an old Chromebook: 1.6 Mbit/s, 150 ms, the CPU 4x slower. A benchmark,
// not a test: it prints figures and asserts nothing.
//
// Each run waits until the offline copy is kept and the glyph file has come
// and been kept with it, and then gives three figures: the bytes until the
// menu; the first visit, every request of the run but those for the files
// that sw.js marks later; and the later files (the glyph file, fetched once
// the menu is up, and whatever icons the browser asked for). A response is
// counted by the path it answers (each connection's answers follow its
// requests one by one), so which figure takes a file does not depend on
// when it came.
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

// A TCP relay in front of the server that counts the bytes it sends back,
// in all and by the path of the request they answer. A browser sends a
// connection's next request only once the answer before has come (HTTP/1.1
// without pipelining), so the bytes from the server belong to the last
// request sent on that connection.
async function countingRelay(targetPort) {
  const counted = { bytes: 0, byPath: new Map(), requests: [] };
  const relay = net.createServer((client) => {
    const upstream = net.connect(targetPort, '127.0.0.1');
    let sent = '';
    let answering = null;
    client.on('data', (chunk) => {
      sent += chunk.toString('latin1');
      for (let end = sent.indexOf('\r\n\r\n'); end !== -1; end = sent.indexOf('\r\n\r\n')) {
        const line = sent.slice(0, sent.indexOf('\r\n'));
        sent = sent.slice(end + 4);
        answering = decodeURIComponent(new URL(line.split(' ')[1] ?? '/', 'http://relay').pathname);
        counted.requests.push(answering);
      }
    });
    client.pipe(upstream);
    upstream.on('data', (chunk) => {
      counted.bytes += chunk.length;
      const answered = answering ?? '(before any request)';
      counted.byPath.set(answered, (counted.byPath.get(answered) ?? 0) + chunk.length);
    });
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

// The paths of the files that the site's service worker marks later.
const LaterPaths = new Set([...fs.readFileSync(path.join(siteDir, 'sw.js'), 'utf8')
  .matchAll(/"path": "([^"]+)", "sha256": "[0-9a-f]+", "later": true/g)]
  .map((match) => new URL(match[1], 'http://relay/').pathname));

// Each on port 0: it takes a free port and prints it in its address.
const Servers = {
  'web/serve.sh (compressed)': [path.join(sourceDir, 'web', 'serve.sh'), [siteDir, '0', '--verbose']],
  'python3 -m http.server (plain)': ['python3', ['-u', '-m', 'http.server', '--bind', '127.0.0.1',
    '--directory', siteDir, '0']],
};

async function visit([program, args]) {
  const { child: server, port } = await startServerOnAnyPort(program, args);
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
    const menuBytes = relay.bytes;
    await page.waitForFunction(() => caches.keys().then((keys) => keys.some((key) => key.startsWith('locus-'))),
      null, { timeout: 120000, polling: 100 });
    await page.evaluate(() => navigator.serviceWorker.ready.then(() => true));
    await page.waitForFunction(() => window.locusState().glyphs === 'done' && caches.match('glyphs.bin').then(Boolean),
      null, { timeout: 120000, polling: 100 });
    const sum = (later) => [...relay.byPath].filter(([requested]) => LaterPaths.has(requested) === later)
      .reduce((total, [, bytes]) => total + bytes, 0);
    const count = (later) => relay.requests.filter((requested) => LaterPaths.has(requested) === later).length;
    const laterFiles = [...new Set(relay.requests.filter((requested) => LaterPaths.has(requested)))];
    return { menuMs, menuBytes, firstBytes: sum(false), firstRequests: count(false), laterBytes: sum(true),
      laterRequests: count(true), laterFiles, byPath: new Map(relay.byPath) };
  } finally {
    await context.close();
    await relay.close();
    server.kill();
    fs.rmSync(profile, { recursive: true, force: true });
  }
}

const runs = Number(runsText);
const kilobytes = (bytes) => (bytes / 1024).toFixed(1);
for (const [name, command] of Object.entries(Servers)) {
  console.log(`${name}:`);
  let result = null;
  for (let run = 0; run < runs; run++) {
    result = await visit(command);
    console.log(`  run ${run + 1}: to the menu ${(result.menuMs / 1000).toFixed(2)} s, ${kilobytes(result.menuBytes)} KB` +
      ` until the menu; first visit ${kilobytes(result.firstBytes)} KB in ${result.firstRequests} requests` +
      ` without the later files; later files ${kilobytes(result.laterBytes)} KB in ${result.laterRequests}` +
      ` requests (${result.laterFiles.join(', ') || 'none'})`);
  }
  if (result) {
    const paths = [...result.byPath].map(([requested, bytes]) => `${requested}${LaterPaths.has(requested) ? ' (later)' : ''}` +
      ` ${kilobytes(bytes)}`);
    console.log(`  KB by path, headers included, in the last run: ${paths.join(', ')}`);
  }
}
