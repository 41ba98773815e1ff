// The page's class link (web/class_link.js) in a small stand-in for a tab:
// its fetch goes to a server that takes a device's events as the class
// server does (each the next number, or nothing past a gap) and refuses as
// malformed (400) any post that holds a bad event; its timers run only when
// the test says. A refused event is dropped and the others all arrive, each
// once and numbered without a gap, and nothing is sent again and again.

import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { test } from 'node:test';
import vm from 'node:vm';

const source = fs.readFileSync(
  path.join(path.dirname(fileURLToPath(import.meta.url)), '..', '..', 'web', 'class_link.js'), 'utf8');

// A tab on ?class=CODE, its fetch answered by the server above.
function tab() {
  const server = { taken: [], posts: 0, refusals: 0 };
  const timers = [];
  const storage = new Map();
  const fetch = async (url, request) => {
    server.posts += 1;
    const events = request.body.split('\n').filter(Boolean).map((line) => JSON.parse(line));
    if (events.some((event) => event.value === 'bad')) {
      server.refusals += 1;
      return { ok: false, status: 400, json: async () => ({ error: 'bad value' }) };
    }
    for (const event of events) {
      if (event.seq !== server.taken.length + 1) break;
      server.taken.push(event);
    }
    return { ok: true, status: 200, json: async () => ({ acked: server.taken.length }) };
  };
  const window = {
    location: { search: '?class=code1234' },
    crypto: { getRandomValues: (bytes) => bytes.fill(7) },
    sessionStorage: {
      getItem: (key) => storage.get(key) ?? null,
      setItem: (key, value) => storage.set(key, value),
    },
  };
  const context = vm.createContext({
    window,
    document: { getElementById: () => null },
    fetch,
    URLSearchParams,
    setTimeout: (fn, ms) => timers.push({ fn, ms }),
  });
  vm.runInContext(source, context);
  return { link: context.LocusClassLink, server, timers };
}

// Until the tab's posts and their answers are all done.
async function settle() {
  for (let i = 0; i < 50; i++) await new Promise((resolve) => setImmediate(resolve));
}

const point = (index, value) => ({ event: 'point', index, value, t: 100 * index });

test('a refused event is dropped and the others arrive, each once, numbered without a gap', async (t) => {
  // The values of the points the pupil stores, in order; 'bad' ones the
  // server refuses.
  const cases = [
    ['one bad event in a post of several', [40, 'bad', 56, 72]],
    ['the first of the post bad', ['bad', 56, 72]],
    ['the last of the post bad', [40, 56, 'bad']],
    ['two bad events apart', [40, 'bad', 56, 'bad', 72]],
    ['two bad events side by side', ['bad', 'bad', 72]],
    ['nothing but bad events', ['bad', 'bad']],
  ];
  for (const [what, values] of cases) {
    await t.test(what, async () => {
      const { link, server, timers } = tab();
      // Posts wait while the first is on its way: the points after the
      // first go in one post of several.
      link.note({ event: 'stage', stage: 'two-point', AX: 1, t: 0 });
      values.forEach((value, i) => link.note(point(i + 1, value)));
      await settle();
      const good = values.filter((value) => value !== 'bad');
      assert.deepEqual(server.taken.map((event) => event.value ?? event.stage), ['two-point', ...good]);
      assert.deepEqual(server.taken.map((event) => event.seq), server.taken.map((event, i) => i + 1));
      assert.deepEqual(timers, [], 'no post waits to be sent again');
      // Each refused post is either a post of several, sent again one at a
      // time, or a single event, dropped.
      assert.ok(server.refusals <= 2 * (values.length - good.length), `${server.refusals} refusals`);
      // A later point goes straight on.
      link.note(point(values.length + 1, 90));
      await settle();
      assert.equal(server.taken.at(-1).value, 90);
      assert.equal(server.taken.at(-1).seq, server.taken.length);
    });
  }
});
