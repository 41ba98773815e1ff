// The browsers besides Chromium that the end-to-end test drives, behind one
// small page interface: WebKitGTK's MiniBrowser through WebKitWebDriver (W3C
// WebDriver over plain HTTP) on an Xvfb display of its own, and Firefox ESR
// through WebDriver BiDi (puppeteer-core). A page offers goto, reload,
// evaluate (a function and one argument, run in the page; a promise it
// returns is awaited), waitFor (until a function run in the page returns
// something true), press (keys by their names: 'x', 'Enter', 'F1'),
// click (the element of a CSS selector, as a person's click), tap (a finger
// on a point of the viewport, where the engine can send one), screenshot (a
// PNG of the viewport in real pixels), resize (the viewport in CSS pixels),
// pageErrors (the errors that reached the page's top level) and close.

import { spawn } from 'node:child_process';
import fs from 'node:fs';

import { listeningPort, withUtf8Locale } from './harness.mjs';

export const MiniBrowser = '/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser';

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
export async function startXvfb() {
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

  // A finger on the point of the viewport, through W3C touch pointer actions.
  tap(x, y) {
    return this.session.command('POST', '/actions', {
      actions: [{
        type: 'pointer', id: 'finger', parameters: { pointerType: 'touch' }, actions: [
          { type: 'pointerMove', x: Math.round(x), y: Math.round(y), origin: 'viewport' },
          { type: 'pointerDown', button: 0 }, { type: 'pointerUp', button: 0 }],
      }],
    });
  }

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

  // Until the function, run in the page, returns something true. Each look
  // is a script of its own that ends at once: an asynchronous script that
  // spans the page's handling of a key (which pushes a history entry) loses
  // its result in WebKit, and the driver then ends the session.
  async waitFor(fn, argument = null, timeoutMs = 60000) {
    const script = `return Boolean((${fn})(arguments[0]));`;
    const deadline = Date.now() + timeoutMs;
    while (!(await this.session.command('POST', '/execute/sync', { script, args: [argument] }))) {
      if (Date.now() > deadline) throw new Error(`timed out waiting in the page for ${fn}`);
    }
  }

  press(...keys) { return this.session.command('POST', '/actions', { actions: keyActions(keys) }); }

  async screenshot() {
    return Buffer.from(await this.session.command('GET', '/screenshot'), 'base64');
  }

  // The window is sized so that its viewport is width x height: the
  // browser's own bars take what a first try shows is missing, and that is
  // remembered. The X server resizes the window after the driver's answer,
  // so the viewport is read once the window has its new size and the
  // viewport has stayed the same for a few frames.
  async resize(width, height) {
    for (let attempt = 0; attempt < 4; attempt++) {
      const bars = this.bars ?? { width: 0, height: 0 };
      const set = await this.session.command('POST', '/window/rect',
        { width: width + bars.width, height: height + bars.height });
      const inner = await this.evaluate(([outerWidth, outerHeight]) => new Promise((resolve) => {
        let frames = 0;
        let last = '';
        let steady = 0;
        const check = () => {
          const now = `${window.innerWidth}x${window.innerHeight}`;
          steady = now === last ? steady + 1 : 0;
          last = now;
          const sized = window.outerWidth === outerWidth && window.outerHeight === outerHeight;
          if ((sized && steady >= 3) || ++frames > 180) {
            resolve([window.innerWidth, window.innerHeight]);
          } else {
            requestAnimationFrame(check);
          }
        };
        check();
      }), [set.width, set.height]);
      this.bars = { width: set.width - inner[0], height: set.height - inner[1] };
      if (inner[0] === width && inner[1] === height) return;
    }
    throw new Error(`the viewport is not ${width}x${height}`);
  }

  async close() {}
}

// A home folder of the run's own for the browser: its data stays apart
// from other runs', and its sound goes to ALSA's null device. A machine
// without a sound card (a CI runner) otherwise leaves WebKit's web process
// to fail opening one at every page's first key, and now and then it
// crashes or hangs there.
function browserHome(workDir) {
  const home = `${workDir}/home`;
  fs.mkdirSync(home, { recursive: true });
  fs.writeFileSync(`${home}/.asoundrc`, 'pcm.!default { type null }\nctl.!default { type null }\n');
  return home;
}

// WebKitGTK's MiniBrowser, one session for the whole run.
export async function launchWebKit(workDir) {
  const xvfb = await startXvfb();
  // Without compositing: WebKitGTK 2.50's web process, compositing on Xvfb
  // (no GPU), now and then stops on one of its own assertions; the pictures
  // are the same either way.
  // Port 0: the driver takes a free port, which the system tells (the
  // driver prints none).
  const driver = spawn('WebKitWebDriver', ['--port=0'], {
    stdio: ['ignore', 'ignore', 'pipe'],
    env: {
      ...withUtf8Locale(), DISPLAY: xvfb.display, HOME: browserHome(workDir), WEBKIT_DISABLE_COMPOSITING_MODE: '1',
    },
  });
  let log = '';
  driver.stderr.on('data', (chunk) => { log += chunk; });
  const stop = () => {
    driver.kill();
    xvfb.stop();
  };
  try {
    await until(() => listeningPort(driver.pid) !== null, 'WebKitWebDriver listens', 30000);
    const base = `http://127.0.0.1:${listeningPort(driver.pid)}`;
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

  tap(x, y) { return this.page.touchscreen.tap(x, y); }

  click(selector) { return this.page.click(selector); }

  evaluate(fn, argument = null) { return this.page.evaluate(fn, argument); }

  async waitFor(fn, argument = null, timeoutMs = 60000) {
    await this.page.waitForFunction(fn, { polling: 'raf', timeout: timeoutMs }, argument);
  }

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
