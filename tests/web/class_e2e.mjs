// Real browsers as a class's pupils, against the class server alone (its
// test harness, which writes the class log): the engine opens the class's
// address through 127.0.0.1, answers a distance, and the stage and the
// point arrive, each once, in order, after a table of bad requests that
// are each refused as said; the server is then stopped and started
// again mid-lesson while the pupil finds another point, and the page sends
// the new server everything again; a second round (another figure) comes
// as a stage of its own. The page's line in the toolbar says the class has
// the points.
//
//   node class_e2e.mjs ENGINE SITE_DIR HARNESS WORK_DIR [BROWSER]
//   node class_e2e.mjs program SITE_DIR LOCUS WORK_DIR LOOK CHROMIUM FIREFOX
//   node class_e2e.mjs wine SITE_DIR LOCUS_EXE WORK_DIR [CHROMIUM]
//
// ENGINE is chromium, webkit or firefox; BROWSER the Chromium or Firefox
// to start. With "program", Chromium, Firefox and WebKitGTK are, one after
// the other, pupils of the real `locus --class` (its window in an X server
// of its own, Xvfb), which serves SITE_DIR as the site beside it; its own
// class log is read, and LOOK (locus_class_window_look) finds that the
// window, its QR code hidden, shows the headless replay of that log. With
// "wine", Chromium is the pupil of the Windows build's locus.exe under Wine,
// laid out as its zip hands it out (site/ beside the exe), whose window is
// closed as a close button does. Exits with 77, which CTest counts as skipped, when the
// site, the engine or its driver is missing.

import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import net from 'node:net';
import path from 'node:path';
import { test, before, after } from 'node:test';

import { launchFirefox, launchWebKit, MiniBrowser, startXvfb } from './engines.mjs';
import { startServerOnAnyPort, withUtf8Locale } from './harness.mjs';

const [mode, siteDir, harness, workDir, ...rest] = process.argv.slice(2);
const underWine = mode === 'wine';
const program = mode === 'program' || underWine ? harness : null;
const [look, chromiumPath, firefoxPath] = mode === 'program' ? rest : [];
const browserPath = mode === 'program' ? undefined : rest[0];
const Wine = '/usr/bin/wine';
const CloseWindows = new URL('../wine/close_windows.py', import.meta.url).pathname;
const engine = program ? 'chromium' : mode;
const SkipStatus = 77;
if (!['chromium', 'webkit', 'firefox'].includes(engine) || !siteDir || !harness || !workDir ||
    (mode === 'program' && !firefoxPath)) {
  console.error('usage: node class_e2e.mjs chromium|webkit|firefox SITE_DIR HARNESS WORK_DIR [BROWSER]\n' +
    '       node class_e2e.mjs program SITE_DIR LOCUS WORK_DIR LOOK CHROMIUM FIREFOX\n' +
    '       node class_e2e.mjs wine SITE_DIR LOCUS_EXE WORK_DIR [CHROMIUM]');
  process.exit(2);
}
if (!fs.existsSync(path.join(siteDir, 'locus.wasm'))) {
  console.log(`skipped: no web build in ${siteDir} (the web-test preset's; ./dev.sh test builds it)`);
  process.exit(SkipStatus);
}
const needed = mode === 'program' ?
  [look, chromiumPath, firefoxPath, '/usr/bin/WebKitWebDriver', MiniBrowser, '/usr/bin/Xvfb'] : {
  chromium: [browserPath ?? '/usr/bin/chromium', ...(underWine ? ['/usr/bin/Xvfb', Wine, program] : [])],
  webkit: ['/usr/bin/WebKitWebDriver', MiniBrowser, '/usr/bin/Xvfb'],
  firefox: [browserPath ?? '/usr/bin/firefox-esr'],
}[engine];
const missing = needed.find((file) => !fs.existsSync(file));
if (missing) {
  console.log(`skipped: ${missing} is not installed (./dev.sh installs the web test packages)`);
  process.exit(SkipStatus);
}

const Code = 'e2eClassCode42';
const Seed = 5;
const Speed = 10;
const TimeoutMs = 60000;

fs.rmSync(workDir, { recursive: true, force: true });
fs.mkdirSync(workDir, { recursive: true });

// Chromium through playwright-core, behind the same small page interface as
// the other engines (engines.mjs): goto, evaluate, waitFor, press, close.
async function launchChromium(executable = browserPath) {
  const { chromium } = await import('playwright-core');
  const browser = await chromium.launch({
    executablePath: executable ?? '/usr/bin/chromium',
    args: ['--disable-gpu', '--no-first-run', '--no-default-browser-check', '--disable-extensions'],
    env: withUtf8Locale(),
  });
  return {
    version: browser.version(),
    async newPage() {
      const page = await browser.newPage();
      return {
        goto: (url) => page.goto(url),
        evaluate: (fn, argument = null) => page.evaluate(fn, argument),
        waitFor: (fn, argument = null, timeoutMs = TimeoutMs) =>
          page.waitForFunction(fn, argument, { timeout: timeoutMs, polling: 'raf' }),
        press: async (...keys) => {
          for (const key of keys) await page.keyboard.press(key);
        },
        resize: (width, height) => page.setViewportSize({ width, height }),
        close: () => page.close(),
      };
    },
    close: () => browser.close(),
  };
}

// The harness on a port of its own, or on the port given (a restart).
async function startClass(log, port) {
  const args = [siteDir, Code, log];
  if (port) args.push(String(port));
  return startServerOnAnyPort(harness, args, { said: /http:\/\/127\.0\.0\.1:(\d+)\// });
}

let browser;

before(async () => {
  if (mode === 'program') return;
  browser = engine === 'chromium' ? await launchChromium() :
    engine === 'webkit' ? await launchWebKit(workDir) : await launchFirefox(browserPath, workDir);
  console.log(`engine: ${browser.version}`);
});

after(async () => {
  await browser?.close();
});

function classLog(file) {
  if (!fs.existsSync(file)) return [];
  return fs.readFileSync(file, 'utf8').split('\n').filter(Boolean).map((line) => JSON.parse(line));
}

// Until the class log holds `count` events or more.
async function untilLogged(file, count, what) {
  const deadline = Date.now() + TimeoutMs;
  while (classLog(file).length < count) {
    if (Date.now() > deadline) throw new Error(`timed out: ${what}; the log has ${JSON.stringify(classLog(file))}`);
    await new Promise((resolve) => setTimeout(resolve, 20));
  }
  return classLog(file);
}

function waitReady(page) {
  return page.waitFor(() => window.locusState && window.locusState().ready, null, TimeoutMs);
}

async function typeKeys(page, keys) {
  for (const key of keys) {
    await waitReady(page);
    await page.press(key);
  }
  await waitReady(page);
}

function pointsShown(page) {
  return page.evaluate(() => {
    const status = document.getElementById('locus-class');
    return status && !status.hidden ? status.querySelector('.points').textContent : null;
  });
}

// Each of the device's events once, numbered 1, 2, 3, ... in the log's order.
function assertEachOnceInOrder(events, kinds) {
  assert.equal(new Set(events.map((event) => event.device)).size, 1, 'one device');
  assert.deepEqual(events.map((event) => event.seq), kinds.map((kind, i) => i + 1));
  assert.deepEqual(events.map((event) => event.event), kinds);
}

// The real class window with its server: the address it prints; each
// engine in turn a pupil whose point reaches its class log; then the
// window, its QR code hidden, shows what the replay of that log draws.
test('locus --class serves the page to three engines, and its window is the replay of its log',
  { skip: mode !== 'program' }, async () => {
  const log = path.join(workDir, 'program-class.jsonl');
  const xvfb = await startXvfb();
  const started = await startServerOnAnyPort(program,
    ['--class', '--mute', '--scale', '1', '--address', '127.0.0.1', '--port', String(await freePort()),
      '--seed', String(Seed), '--class-log', log],
    { said: /http:\/\/127\.0\.0\.1:(\d+)\/\?class=(\w+)&seed=5\n/, env: { ...process.env, DISPLAY: xvfb.display } });
  const ended = new Promise((resolve) => started.child.on('exit', (status) => resolve(status)));
  try {
    const link = started.output().match(/http:\/\/127\.0\.0\.1:\d+\/\?class=\w+&seed=5/)[0];
    const pupils = [
      ['chromium', () => launchChromium(chromiumPath)],
      ['firefox', () => launchFirefox(firefoxPath, path.join(workDir, 'firefox'))],
      ['webkit', () => launchWebKit(path.join(workDir, 'webkit'))],
    ];
    for (const [name, launch] of pupils) {
      const pupil = await launch();
      try {
        console.log(`pupil: ${name} ${pupil.version}`);
        const page = await pupil.newPage();
        // Counted before the page loads: its menu may reach the log before
        // the load is reported.
        const before = classLog(log).length;
        await page.goto(`${link}&speed=${Speed}`);
        await typeKeys(page, ['1', '8', 'Enter']);
        const taken = await untilLogged(log, before + 3, `${name}'s menu, figure and point in the class log`);
        assertEachOnceInOrder(taken.slice(before, before + 3), ['stage', 'stage', 'point']);
        assert.deepEqual(taken.slice(before, before + 2).map((event) => event.stage), ['menu', 'two-point'], name);
        await page.close();
      } finally {
        await pupil.close();
      }
    }
    const taken = classLog(log);
    assert.equal(new Set(taken.map((event) => event.device)).size, 3, 'three devices');
    assert.ok(taken.every((event) => typeof event.t === 'number'), 'each line has its time');

    const replayed = path.join(workDir, 'program-replay.png');
    const replay = spawnSync(program, ['--headless', '--seed', String(Seed), '--class-replay', log,
      '--shot', replayed], { encoding: 'utf8', timeout: TimeoutMs });
    assert.equal(replay.status, 0, `the replay: ${replay.stderr}`);
    const looked = spawnSync(look, [String(started.child.pid), 'q', replayed, path.join(workDir, 'program-window.png')],
      { encoding: 'utf8', timeout: TimeoutMs, env: { ...process.env, DISPLAY: xvfb.display } });
    assert.equal(looked.status, 0, `the window, Q pressed, is not the replay of its log: ${looked.stderr}`);
  } finally {
    // Also after a failure: a server or X server left running would keep
    // the test from ending.
    started.child.kill();
    await ended;
    xvfb.stop();
  }
});

// locus.exe under Wine, in the Windows zip's layout: site/ beside the exe.
// Its window is closed as a close button does (WM_DELETE_WINDOW), and the
// class ends with status 0 and its last line.
test('locus.exe --class under Wine serves the page, and closing it ends the class', { skip: !underWine }, async () => {
  const folder = path.join(workDir, 'locus');
  fs.mkdirSync(folder, { recursive: true });
  fs.copyFileSync(program, path.join(folder, 'locus.exe'));
  fs.cpSync(siteDir, path.join(folder, 'site'), { recursive: true });
  const log = path.join(workDir, 'wine-class.jsonl');
  const xvfb = await startXvfb();
  const env = {
    ...withUtf8Locale(),
    DISPLAY: xvfb.display,
    WINEPREFIX: path.join(workDir, 'prefix'),
    HOME: path.join(workDir, 'home'),
    WINEDEBUG: '-all',
    WINEDLLOVERRIDES: 'mscoree,mshtml=;winealsa.drv,winepulse.drv,wineoss.drv=d',
  };
  let started = null;
  let closed = false;
  try {
    // A new prefix is made first, which takes Wine a while.
    started = await startServerOnAnyPort(Wine,
      [path.join(folder, 'locus.exe'), '--class', '--mute', '--address', '127.0.0.1',
        '--port', String(await freePort()), '--seed', String(Seed), '--class-log', log],
      { said: /http:\/\/127\.0\.0\.1:(\d+)\/\?class=(\w+)&seed=5\r?\n/, env, timeoutMs: 180000 });
    const ended = new Promise((resolve) => started.child.on('exit', (status) => resolve(status)));
    const link = started.output().match(/http:\/\/127\.0\.0\.1:\d+\/\?class=\w+&seed=5/)[0];
    const page = await browser.newPage();
    await page.goto(`${link}&speed=${Speed}`);
    await typeKeys(page, ['1', '8', 'Enter']);
    const taken = await untilLogged(log, 3, 'the menu, the figure and the point in the class log');
    assertEachOnceInOrder(taken.slice(0, 3), ['stage', 'stage', 'point']);
    assert.deepEqual(taken.slice(0, 2).map((event) => event.stage), ['menu', 'two-point']);
    await page.close();
    const close = spawnSync('python3', [CloseWindows, xvfb.display], { encoding: 'utf8' });
    assert.equal(close.status, 0, `the window was not closed: ${close.stdout}${close.stderr}`);
    const status = await Promise.race([ended,
      new Promise((resolve) => setTimeout(() => resolve('still running'), TimeoutMs))]);
    closed = status !== 'still running';
    assert.equal(status, 0, started.output());
    const lines = started.output().split(/\r?\n/).filter(Boolean);
    assert.equal(lines.at(-1), 'class ended: 1 devices, 1 points (1 on the two-point figure, 0 on the two-line figure, ' +
      '0 on another figure), 0 requests refused');
  } finally {
    if (started && !closed) started.child.kill();
    spawnSync('/usr/lib/wine/wineserver', ['-k'], { env });
    xvfb.stop();
  }
});

// A port of 127.0.0.1 that nothing listens on now.
function freePort() {
  return new Promise((resolve, reject) => {
    const probe = net.createServer();
    probe.once('error', reject);
    probe.listen(0, '127.0.0.1', () => {
      const { port } = probe.address();
      probe.close(() => resolve(port));
    });
  });
}

// The pupil's device as a mark only: it has no class link without ?class=.
test('a page without ?class= sends nothing and shows no class line', { skip: Boolean(program) }, async () => {
  const log = path.join(workDir, 'no-class.jsonl');
  const server = await startClass(log);
  const page = await browser.newPage();
  await page.goto(`http://127.0.0.1:${server.port}/?seed=${Seed}&speed=${Speed}`);
  await typeKeys(page, ['1', '8', 'Enter']);
  assert.equal(await pointsShown(page), null);
  await page.close();
  server.child.kill();
  assert.deepEqual(classLog(log), []);
});

test('a pupil answers a distance, the class gets the point, and a server started again gets it all',
  { skip: Boolean(program) }, async () => {
  const firstLog = path.join(workDir, 'class-first.jsonl');
  const first = await startClass(firstLog);
  // Bad requests first, each answered as said; the class goes on.
  const origin = `http://127.0.0.1:${first.port}`;
  const point = (device) => JSON.stringify({ device, seq: 1, event: 'point', index: 1, value: 56 });
  const badRequests = [
    ['no class code', '/class/events', point('bad-device-1'), 403],
    ['another code', `/class/events?class=${Code}x`, point('bad-device-1'), 403],
    ['not JSON', `/class/events?class=${Code}`, 'hello', 400],
    ['a short device id', `/class/events?class=${Code}`, point('short'), 400],
    ['a body past 16 KiB', `/class/events?class=${Code}`, point('bad-device-1') + ' '.repeat(17000), 413],
  ];
  for (const [what, target, body, status] of badRequests) {
    const response = await fetch(`${origin}${target}`, { method: 'POST', body });
    assert.equal(response.status, status, what);
  }
  for (const [what, target, status] of [['a folder', '/icons/', 404], ['outside the site', '/../CMakeCache.txt', 404],
    ['a dot file', '/.htaccess', 404]]) {
    assert.equal((await fetch(`${origin}${target}`)).status, status, what);
  }

  const page = await browser.newPage();
  await page.goto(`${origin}/?class=${Code}&seed=${Seed}&speed=${Speed}`);
  await waitReady(page);
  assert.equal(await pointsShown(page), '0');

  // The menu, the two-point figure, a distance: a point stored.
  await typeKeys(page, ['1', '8', 'Enter']);
  const taken = await untilLogged(firstLog, 3, 'the menu, the figure and the point');
  assertEachOnceInOrder(taken, ['stage', 'stage', 'point']);
  await page.waitFor(() => document.querySelector('#locus-class .points').textContent !== '0', null, TimeoutMs);
  const found = Number(await pointsShown(page));
  assert.ok(found >= 1, `the page says the class has ${found} points`);

  // The server goes away; the pupil goes on and finds another point.
  const ended = new Promise((resolve) => first.child.on('exit', resolve));
  first.child.kill();
  await ended;
  await typeKeys(page, ['Enter', '9', 'Enter']);
  const beforeRestart = classLog(firstLog).length;

  // Started again on the same port with an empty log: the page sends it
  // every event of the run, from the first.
  const againLog = path.join(workDir, 'class-again.jsonl');
  const again = await startClass(againLog, first.port);
  const resent = await untilLogged(againLog, beforeRestart + 1, 'every event sent again');
  assertEachOnceInOrder(resent.slice(0, beforeRestart + 1),
    ['stage', 'stage', ...Array(beforeRestart - 1).fill('point')]);

  // A second round: the demonstration, the end prompt, back to the menu,
  // the lesson again (its figure drawn anew).
  const count = classLog(againLog).length;
  await typeKeys(page, ['Enter', '0', 'Enter']);
  await typeKeys(page, ['9', '1']);
  await untilLogged(againLog, count + 3, 'the end prompt, the menu and the second round\'s figure');
  const all = classLog(againLog);
  assert.deepEqual(all.map((event) => event.seq), all.map((event, i) => i + 1), 'each once, in order');
  assert.ok(all.filter((event) => event.event === 'stage').length >= 4, 'the second round\'s stages came');
  assert.equal(await page.evaluate(() => window.locusState().fatal ?? null), null);
  await page.close();
  again.child.kill();
});
