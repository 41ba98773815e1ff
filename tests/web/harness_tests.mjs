// The web tests' own support: the locale a browser is started with.

import assert from 'node:assert/strict';
import test from 'node:test';
import { withUtf8Locale } from './harness.mjs';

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
