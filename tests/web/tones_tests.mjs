// The found points' tones (web/tones.js) against a recording Web Audio
// context: what each tone asks of the oscillator and its gain, and what a
// press during a set that still plays does.

import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { test } from 'node:test';
import { fileURLToPath } from 'node:url';
import vm from 'node:vm';

const here = path.dirname(fileURLToPath(import.meta.url));
const source = fs.readFileSync(path.join(here, '..', '..', 'web', 'tones.js'), 'utf8');

// A context whose nodes record their calls; currentTime is set by the test.
function recordingAudio() {
  const audio = { state: 'running', currentTime: 10, destination: {}, oscillators: [], gains: [] };
  const param = () => ({ value: 1, calls: [], setValueAtTime(...args) { this.calls.push(['set', ...args]); },
    linearRampToValueAtTime(...args) { this.calls.push(['ramp', ...args]); } });
  audio.createOscillator = () => {
    const oscillator = { frequency: param(), calls: [], connect() {},
      start(...args) { this.calls.push(['start', ...args]); }, stop(...args) { this.calls.push(['stop', ...args]); } };
    audio.oscillators.push(oscillator);
    return oscillator;
  };
  audio.createGain = () => {
    const gain = { gain: param(), connect() {} };
    audio.gains.push(gain);
    return gain;
  };
  audio.createStereoPanner = () => ({ pan: param(), connect() {} });
  return audio;
}

function loadTones() {
  const context = {};
  vm.runInNewContext(`${source}\nthis.LocusTones = LocusTones;`, context);
  return context.LocusTones;
}

const soundOf = (audio) => ({ start: () => audio, freeAtSeconds: () => audio.currentTime + 0.05 });

test('no point: nothing plays, and the press says there was nothing to hear', () => {
  const tones = loadTones();
  const audio = recordingAudio();
  assert.equal(tones.play(soundOf(audio)), false);
  assert.equal(audio.oscillators.length, 0);
});

test('each tone starts silent: its gain at 0 from the first instant, its oscillator before the fade', () => {
  const tones = loadTones();
  const audio = recordingAudio();
  tones.addPoint(100, 200);
  tones.addPoint(300, 100);
  assert.equal(tones.play(soundOf(audio)), true);
  assert.equal(audio.oscillators.length, 2);
  audio.gains.forEach((gain, i) => {
    assert.equal(gain.gain.value, 0, `tone ${i}: the gain's value before its events`);
    const [kind, value, fadeStart] = gain.gain.calls[0];
    assert.deepEqual([kind, value], ['set', 0], `tone ${i}: the first event holds 0`);
    const [, started] = audio.oscillators[i].calls.find(([name]) => name === 'start');
    assert.ok(started < fadeStart && started >= audio.currentTime, `tone ${i}: started at ${started}, faded in at ${fadeStart}`);
  });
});

test('a press while a set plays stops it before the new set starts', () => {
  const tones = loadTones();
  const audio = recordingAudio();
  tones.addPoint(100, 200);
  tones.addPoint(300, 100);
  tones.play(soundOf(audio));
  const first = audio.oscillators.slice();
  audio.currentTime = 10.2;
  tones.play(soundOf(audio));
  assert.equal(audio.oscillators.length, 4);
  first.forEach((oscillator, i) => {
    assert.deepEqual(oscillator.calls.at(-1), ['stop'], `the first set's tone ${i} stopped now`);
  });
  audio.oscillators.slice(2).forEach((oscillator, i) => {
    assert.notDeepEqual(oscillator.calls.at(-1), ['stop'], `the new set's tone ${i} plays on`);
  });
  // A figure drawn anew forgets its points.
  tones.note({ event: 'stage', stage: 'menu' });
  assert.equal(tones.play(soundOf(audio)), false);
});
