// The browsers besides Chromium that the end-to-end test drives, behind one
// small page interface: WebKitGTK's MiniBrowser through WebKitWebDriver (W3C
// WebDriver over plain HTTP) on an Xvfb display of its own, and Firefox ESR
// through WebDriver BiDi (puppeteer-core). A page offers goto, reload,
// evaluate (a function and one argument, run in the page; a promise it
// returns is awaited), press (keys by their names: 'x', 'Enter', 'F1'),
// click (the element of a CSS selector, as a person's click), screenshot (a
// PNG of the viewport in real pixels), resize (the viewport in CSS pixels),
// pageErrors (the errors that reached the page's top level) and close.

import { spawn } from 'node:child_process';
import fs from 'node:fs';
import net from 'node:net';

import { withUtf8Locale } from './harness.mjs';

export const MiniBrowser = '/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser';

export async function freePort() {
  const probe = net.createServer();
  await new Promise((resolve) => probe.listen(0, '127.0.0.1', resolve));
  const { port } = probe.address();
  await new Promise((resolve) => probe.close(resolve));
  return port;
}

// The W3C key values of the keys the test presses by name.
const WebDriverKeys = { Enter: '\uE007', Backspace: '\uE003', F1: '\uE031', F9: '\uE039', F11: '\uE03B' };

function keyActions(keys) {
  const actions = [];
  for (const key of keys) {
    const value = WebDriverKeys[key] ?? key;
    actions.push({ type: 'keyDown', value }, { type: 'keyUp', value });
  }
  return [{ type: 'key', id: 'keyboard', actions }];
}

// An X server on a display that no one else has: it writes the number it
// took to the descriptor it is given.
async function startXvfb() {
  const server = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', '1920x1200x24', '-nolisten', 'tcp'],
    { stdio: ['ignore', 'ignore', 'pipe', 'pipe'] });
  let log = '';
  server.stderr.on('data', (chunk) => { log += chunk; });
  const display = await new Promise((resolve, reject) => {
    let text = '';
    server.stdio[3].on('data', (chunk) => {
      text += chunk;
      if (text.includes('\n')) resolve(`:${text.trim()}`);
    });
    server.on('exit', (code) => reject(new Error(`Xvfb ended (${code}): ${log}`)));
    server.on('error', reject);
  });
  return { display, stop: () => server.kill() };
}

async function until(condition, what, timeoutMs) {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    if (await condition()) return;
    if (Date.now() > deadline) throw new Error(`timed out: ${what}`);
    await new Promise((resolve) => setImmediate(resolve));
  }
}

// One W3C WebDriver session: a command is an HTTP request, its answer the
// JSON "value", or an error with the driver's message.
class WebDriverSession {
  constructor(base, id) {
    this.base = base;
    this.id = id;
  }

  async command(method, path, body) {
    const response = await fetch(`${this.base}/session/${this.id}${path}`, {
      method,
      headers: { 'content-type': 'application/json' },
      body: body === undefined ? undefined : JSON.stringify(body),
    });
    const answer = await response.json();
    if (!response.ok) {
      throw new Error(`WebDriver ${method} ${path}: ${answer.value?.error}: ${answer.value?.message}`);
    }
    return answer.value;
  }
}

// WebDriver tells nothing of a page's errors: a listener is put in after
// each load, which sees those from then on.
function listenForErrors() {
  window.locusPageErrors = [];
  window.addEventListener('error', (event) => window.locusPageErrors.push(event.message));
  window.addEventListener('unhandledrejection', (event) => window.locusPageErrors.push(String(event.reason)));
}

class WebKitPage {
  constructor(session) {
    this.session = session;
  }

  async goto(url) {
    await this.session.command('POST', '/url', { url });
    await this.evaluate(listenForErrors);
  }

  async reload() {
    await this.session.command('POST', '/refresh', {});
    await this.evaluate(listenForErrors);
  }

  pageErrors() { return this.evaluate(() => window.locusPageErrors ?? []); }

  async click(selector) {
    const found = await this.session.command('POST', '/element', { using: 'css selector', value: selector });
    const id = found['element-6066-11e4-a52e-4f735466cecf'];
    if (!id) throw new Error(`no element ${selector}: ${JSON.stringify(found)}`);
    await this.session.command('POST', `/element/${id}/click`, {});
  }

  async evaluate(fn, argument = null) {
    const script = `const done = arguments[arguments.length - 1];
      Promise.resolve().then(() => (${fn})(arguments[0])).then(
        (value) => done({ value: value === undefined ? null : value }),
        (error) => done({ error: String(error && error.stack || error) }));`;
    const result = await this.session.command('POST', '/execute/async', { script, args: [argument] });
    if (result.error) throw new Error(`in the page: ${result.error}`);
    return result.value;
  }

  press(...keys) { return this.session.command('POST', '/actions', { actions: keyActions(keys) }); }

  async screenshot() {
    return Buffer.from(await this.session.command('GET', '/screenshot'), 'base64');
  }

  // The window is sized so that its viewport is width x height: the
  // browser's own bars take what the first try shows is missing.
  async resize(width, height) {
    let rect = { width, height };
    for (let attempt = 0; attempt < 3; attempt++) {
      await this.session.command('POST', '/window/rect', rect);
      const inner = await this.evaluate(() => [window.innerWidth, window.innerHeight]);
      if (inner[0] === width && inner[1] === height) return;
      rect = { width: rect.width + width - inner[0], height: rect.height + height - inner[1] };
    }
    throw new Error(`the viewport is not ${width}x${height}`);
  }

  async close() {}
}

// WebKitGTK's MiniBrowser, one session for the whole run.
export async function launchWebKit() {
  const xvfb = await startXvfb();
  const port = await freePort();
  const driver = spawn('WebKitWebDriver', [`--port=${port}`],
    { stdio: ['ignore', 'ignore', 'pipe'], env: { ...withUtf8Locale(), DISPLAY: xvfb.display } });
  let log = '';
  driver.stderr.on('data', (chunk) => { log += chunk; });
  const base = `http://127.0.0.1:${port}`;
  const stop = () => {
    driver.kill();
    xvfb.stop();
  };
  try {
    await until(() => fetch(`${base}/status`).then((r) => r.ok, () => false), 'WebKitWebDriver starts', 30000);
    const response = await fetch(`${base}/session`, {
      method: 'POST',
      headers: { 'content-type': 'application/json' },
      body: JSON.stringify({
        capabilities: { alwaysMatch: { 'webkitgtk:browserOptions': { binary: MiniBrowser, args: ['--automation'] } } },
      }),
    });
    const answer = await response.json();
    if (!response.ok) throw new Error(`no WebKit session: ${JSON.stringify(answer)} ${log}`);
    const session = new WebDriverSession(base, answer.value.sessionId);
    await session.command('POST', '/timeouts', { script: 60000, pageLoad: 60000 });
    const page = new WebKitPage(session);
    return {
      name: 'webkit',
      version: `WebKitGTK ${answer.value.capabilities.browserVersion}`,
      newPage: async () => page,
      close: async () => {
        await session.command('DELETE', '').catch(() => {});
        stop();
      },
    };
  } catch (error) {
    stop();
    throw error;
  }
}

class FirefoxPage {
  constructor(page) {
    this.page = page;
    this.errors = [];
    page.on('pageerror', (error) => this.errors.push(error.message));
  }

  goto(url) { return this.page.goto(url); }

  reload() { return this.page.reload(); }

  pageErrors() { return this.errors; }

  click(selector) { return this.page.click(selector); }

  evaluate(fn, argument = null) { return this.page.evaluate(fn, argument); }

  async press(...keys) {
    for (const key of keys) await this.page.keyboard.press(key);
  }

  async screenshot() { return Buffer.from(await this.page.screenshot({ type: 'png' })); }

  resize(width, height) { return this.page.setViewport({ width, height, deviceScaleFactor: 1 }); }

  close() { return this.page.close(); }
}

// Firefox ESR headless, with a profile of its own under workDir so that its
// service worker and caches outlive a page.
export async function launchFirefox(executablePath, workDir) {
  const { default: puppeteer } = await import('puppeteer-core');
  const profile = `${workDir}/firefox-profile`;
  fs.mkdirSync(profile, { recursive: true });
  const browser = await puppeteer.launch({
    browser: 'firefox',
    executablePath,
    headless: true,
    userDataDir: profile,
    env: withUtf8Locale(),
    extraPrefsFirefox: { 'dom.serviceWorkers.testing.enabled': true },
  });
  return {
    name: 'firefox',
    version: `Firefox ${(await browser.version()).replace(/^firefox\//, '')}`,
    newPage: async () => new FirefoxPage(await browser.newPage()),
    close: () => browser.close(),
  };
}
