// Test builds only, linked into locus.js after the web backend's half (emcc
// --pre-js): what the tests ask of the page, which the page that is handed
// out has none of.
//   ?fault-at=C   puts the fault hook's variable into the program's
//                 environment, so that typing C raises a fault that nothing
//                 handles
//   window.locusTest.waitAfterNextKey(S)
//                 a wait of S seconds of virtual time right after the next
//                 key typed, as a key script's {wait S}; the keys typed after
//                 it follow it (page_key_waits.cpp holds them back)
//   window.locusState() counts besides:
//     wakeups      the browser's turns that the program's sleeps and yields
//                  took: the callbacks of their timers and animation frames,
//                  and the yields' messages
//     beepsPlayed  the beeps that reached Web Audio (the page's one 2 kHz
//                  tone), and tonesPlayed the found points' tones that did
//     tonePlays    the presses of 音で確かめる or F8
//     tones        what they would play now
var LocusTest = (function () {
  'use strict';

  var BeepFrequencyHz = 2000;
  var counts = { wakeups: 0, beepsPlayed: 0, tonePlays: 0, tonesPlayed: 0 };
  // The waits asked for, in microseconds, by the page's key number (from 1)
  // that they follow.
  var waits = {};

  function passFaultKey() {
    var key = new URLSearchParams(window.location.search).get('fault-at');
    if (key === null || typeof Module === 'undefined') {
      return;
    }
    Module.preRun = [].concat(Module.preRun || [], function () {
      if (typeof ENV !== 'undefined') {
        ENV.LOCUS_TEST_FAULT_AT_KEY = key;
      }
    });
  }

  // Runs fn with setTimeout and requestAnimationFrame replaced by ones whose
  // callbacks count as wakeups and run this way in turn, so that every
  // timer and frame of a sleep is counted, and nothing else the page or a
  // test schedules.
  var plain = { timeout: window.setTimeout, frame: window.requestAnimationFrame };
  function counting(schedule) {
    return function (callback) {
      var rest = Array.prototype.slice.call(arguments, 1);
      var counted = function () {
        counts.wakeups++;
        return whileCounting(callback, this, arguments);
      };
      return schedule.apply(window, [counted].concat(rest));
    };
  }
  var countingTimeout = counting(plain.timeout);
  var countingFrame = counting(plain.frame);

  function whileCounting(fn, self, args) {
    var outer = { timeout: window.setTimeout, frame: window.requestAnimationFrame };
    window.setTimeout = countingTimeout;
    window.requestAnimationFrame = countingFrame;
    try {
      return fn.apply(self, args);
    } finally {
      window.setTimeout = outer.timeout;
      window.requestAnimationFrame = outer.frame;
    }
  }

  function countWakeups() {
    var sleep = LocusWeb.sleep;
    LocusWeb.sleep = function () {
      return whileCounting(sleep, LocusWeb, arguments);
    };
    var yieldToBrowser = LocusWeb.yieldToBrowser;
    LocusWeb.yieldToBrowser = function () {
      return yieldToBrowser.apply(LocusWeb, arguments).then(function () {
        counts.wakeups++;
      });
    };
  }

  function countSounds() {
    if (typeof OscillatorNode !== 'undefined') {
      var start = OscillatorNode.prototype.start;
      OscillatorNode.prototype.start = function () {
        if (this.frequency.value === BeepFrequencyHz) {
          counts.beepsPlayed++;
        } else {
          counts.tonesPlayed++;
        }
        return start.apply(this, arguments);
      };
    }
    var play = LocusTones.play;
    LocusTones.play = function () {
      counts.tonePlays++;
      return play.apply(LocusTones, arguments);
    };
  }

  passFaultKey();
  countWakeups();
  countSounds();

  var locusState = window.locusState;
  window.locusState = function () {
    return Object.assign(locusState(), counts, { tones: LocusTones.plan() });
  };

  window.locusTest = {
    waitAfterNextKey: function (seconds) {
      waits[locusState().keys + 1] = seconds * 1e6;
    }
  };

  return {
    // The wait after the page's key number `count`, in microseconds, or 0.
    takeWaitAfterKey: function (count) {
      var us = waits[count] || 0;
      delete waits[count];
      return us;
    }
  };
})();
