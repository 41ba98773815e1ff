// Checks that every package the web tests install runs on the oldest Node.js
// they promise (the "engines" field of package.json: Debian 12's own Node),
// whatever Node runs this check. npm only warns about a package that wants a
// newer Node, and only on the Node it runs on; the tests would then fail at
// once on a plain Debian 12. Status 0 when every package fits, 1 otherwise.
//
//   node engines_check.mjs [FOLDER]   (the folder of package.json, this one
//                                      by default)

import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

// A version as three numbers; missing parts are 0 ("18" is 18.0.0).
export function parseVersion(text) {
  const match = /^v?(\d+)(?:\.(\d+|x|\*))?(?:\.(\d+|x|\*))?$/.exec(text.trim());
  if (!match) return null;
  return [1, 2, 3].map((i) => (match[i] === undefined || /[x*]/.test(match[i]) ? 0 : Number(match[i])));
}

function compare(a, b) {
  for (let i = 0; i < 3; i++) {
    if (a[i] !== b[i]) return a[i] < b[i] ? -1 : 1;
  }
  return 0;
}

// Whether one comparator ("">=18", "^18.2.0", "18.x", "<21", "*") admits
// the version; null when it is not a form this check knows.
function admits(comparator, version) {
  if (comparator === '' || comparator === '*' || comparator === 'x') return true;
  const match = /^(>=|<=|>|<|=|\^|~)?\s*(.+)$/.exec(comparator);
  const operator = match[1] ?? '';
  const base = parseVersion(match[2]);
  if (!base) return null;
  const order = compare(version, base);
  const parts = match[2].replace(/^v/, '').split('.').filter((part) => !/^[x*]$/.test(part)).length;
  switch (operator) {
    case '>=': return order >= 0;
    case '>': return order > 0;
    case '<=': return order <= 0;
    case '<': return order < 0;
    case '^': return order >= 0 && version[0] === base[0] &&
      (base[0] !== 0 || version[1] === base[1]);
    case '~': return order >= 0 && version[0] === base[0] && (parts < 2 || version[1] === base[1]);
    default:
      // "18", "18.2" and "18.x" name a whole line; "18.2.1" one release.
      return version.slice(0, parts).every((n, i) => n === base[i]);
  }
}

// Whether a range ("">=18 <22 || ^23") admits the version; null when a part
// of it is not a form this check knows.
export function rangeAdmits(range, version) {
  let unknown = false;
  for (const alternative of range.split('||')) {
    const comparators = alternative.trim().replace(/(>=|<=|>|<|=|\^|~)\s+/g, '$1').split(/\s+/);
    const results = comparators.map((comparator) => admits(comparator, version));
    if (results.includes(null)) {
      unknown = true;
    } else if (results.every(Boolean)) {
      return true;
    }
  }
  return unknown ? null : false;
}

// The packages of the lock file whose Node range leaves out the oldest
// version, as lines to print.
export function misfits(manifest, lock) {
  const oldest = parseVersion((manifest.engines?.node ?? '').replace(/^>=\s*/, ''));
  if (!oldest) return ['package.json names no oldest Node.js (engines.node ">=X.Y.Z")'];
  const found = [];
  for (const [where, entry] of Object.entries(lock.packages ?? {})) {
    const range = entry.engines?.node;
    if (where === '' || range === undefined) continue;
    const fits = rangeAdmits(range, oldest);
    if (fits !== true) {
      const name = where.replace(/^.*node_modules\//, '');
      found.push(fits === null
        ? `${name} ${entry.version}: cannot read its Node.js range "${range}"`
        : `${name} ${entry.version} needs Node.js ${range}, not ${oldest.join('.')}`);
    }
  }
  return found;
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  const folder = process.argv[2] ?? path.dirname(fileURLToPath(import.meta.url));
  const read = (name) => JSON.parse(fs.readFileSync(path.join(folder, name), 'utf8'));
  const found = misfits(read('package.json'), read('package-lock.json'));
  for (const line of found) console.error(`engines_check: ${line}`);
  if (found.length === 0) console.log('engines_check: every package runs on the oldest Node.js named');
  process.exit(found.length === 0 ? 0 : 1);
}
