// The engines check's reading of Node.js ranges, and the check itself on a
// lock file with one package that wants a newer Node.

import assert from 'node:assert/strict';
import test from 'node:test';
import { misfits, rangeAdmits } from './engines_check.mjs';

const Node18 = [18, 19, 0];

test('ranges that npm packages write', () => {
  const cases = [
    ['>=18', true], ['>=18.19.0', true], ['>=18.20', false], ['>= 16', true],
    ['>=20', false], ['^18.0.0', true], ['^18.20.0', false], ['^16 || ^18', true],
    ['^14 || ^16', false], ['>=16 <19', true], ['>=16 <18', false], ['18.x', true],
    ['18', true], ['~18.19.0', true], ['~18.18.0', false], ['*', true], ['', true],
    ['>16.0.0', true], ['<=18.19.0', true], ['<18.19.0', false], ['=18.19.0', true],
  ];
  for (const [range, expected] of cases) {
    assert.equal(rangeAdmits(range, Node18), expected, `range "${range}"`);
  }
});

test('a range it cannot read is not taken as a fit', () => {
  assert.equal(rangeAdmits('>=18-beta', Node18), null);
  assert.equal(rangeAdmits('^14 || node-lts', Node18), null);
  assert.equal(rangeAdmits('node-lts || >=18', Node18), true);
});

test('the lock file is checked against the oldest Node of package.json', () => {
  const manifest = { engines: { node: '>=18.19.0' } };
  const lock = {
    packages: {
      '': { engines: { node: '>=99' } },
      'node_modules/old': { version: '1.0.0', engines: { node: '>=14' } },
      'node_modules/plain': { version: '2.0.0' },
      'node_modules/a/node_modules/new': { version: '3.1.0', engines: { node: '>=20' } },
    },
  };
  assert.deepEqual(misfits(manifest, lock), ['new 3.1.0 needs Node.js >=20, not 18.19.0']);
  assert.equal(misfits({}, lock).length, 1, 'no oldest Node named');
});
