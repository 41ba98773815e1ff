// The web tests' own support: the locale a browser is started with, and
// the servers that take a free port themselves.

import assert from 'node:assert/strict';
import test from 'node:test';
import { listeningPort, startServerOnAnyPort, withUtf8Locale } from './harness.mjs';

test('a browser gets a UTF-8 locale where the environment has none', () => {
  const cases = [
    [{}, 'C.UTF-8'],
    [{ LANG: 'C' }, 'C.UTF-8'],
    [{ LANG: 'ja_JP.eucJP' }, 'C.UTF-8'],
    [{ LANG: 'ja_JP.UTF-8', LC_ALL: 'POSIX' }, 'C.UTF-8'],
    [{ LC_ALL: '', LC_CTYPE: 'C', LANG: 'en_US.UTF-8' }, 'C.UTF-8'],
    [{ LANG: 'ja_JP.UTF-8' }, undefined],
    [{ LC_CTYPE: 'C.utf8' }, undefined],
    [{ LC_ALL: 'de_DE.UTF-8@euro', LANG: 'C' }, 'de_DE.UTF-8@euro'],
  ];
  for (const [environment, expected] of cases) {
    assert.equal(withUtf8Locale(environment).LC_ALL, expected, JSON.stringify(environment));
  }
});

test('the rest of the environment is kept', () => {
  const environment = { PATH: '/usr/bin', HOME: '/root' };
  assert.deepEqual(withUtf8Locale(environment), { ...environment, LC_ALL: 'C.UTF-8' });
  assert.deepEqual(environment, { PATH: '/usr/bin', HOME: '/root' }, 'the given one is not changed');
});

// A server on port 0, as the tests start theirs: a child of this test that
// listens on a free port of 127.0.0.1 and prints its address (or, with
// `quiet`, nothing), or ends before that.
const ChildServer = `
  const server = require('node:http').createServer((request, response) => response.end('ok'));
  server.listen(0, '127.0.0.1', () => {
    if (process.argv[1] !== 'quiet') console.log('listening on http://127.0.0.1:' + server.address().port + '/ now');
  });
`;

test('a server on port 0 is found at the port it says, and one that ends first is an error', async () => {
  const { child, port, output } = await startServerOnAnyPort(process.execPath, ['-e', ChildServer]);
  try {
    assert.match(output(), new RegExp(`:${port}/`));
    assert.equal(await (await fetch(`http://127.0.0.1:${port}/`)).text(), 'ok');
    assert.equal(listeningPort(child.pid), port, 'the system tells the same port');
  } finally {
    child.kill();
  }
  await assert.rejects(startServerOnAnyPort(process.execPath, ['-e', 'console.log("no port"); process.exit(3)']),
    /ended \(status 3\) before it said its port:\nno port/);
});

test('the port a quiet server listens on comes from the system; a process that listens on none has none', async () => {
  const { spawn } = await import('node:child_process');
  const child = spawn(process.execPath, ['-e', ChildServer, 'quiet']);
  try {
    let port = null;
    while (port === null) {
      assert.equal(child.exitCode, null, 'the server runs');
      port = listeningPort(child.pid);
      await new Promise((resolve) => setImmediate(resolve));
    }
    assert.equal(await (await fetch(`http://127.0.0.1:${port}/`)).text(), 'ok');
  } finally {
    child.kill();
  }
  assert.equal(listeningPort(process.pid), null, 'this process listens on no port');
});
