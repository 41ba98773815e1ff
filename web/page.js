// The page's settings for the program, from its query, read before locus.js
// starts it:
//   ?seed=N      the random figures from seed N (as --seed)
//   ?speed=X     run X times as fast (as --speed)
//   ?mute        no beep
//   ?trace       the trace lines in window.locusState().trace
//   ?fault-at=C  test builds: typing C raises a fault nothing handles
var Module = (function () {
  'use strict';
  var query = new URLSearchParams(window.location.search);
  var programArguments = [];
  if (query.has('seed')) {
    programArguments.push('--seed', query.get('seed'));
  }
  if (query.has('speed')) {
    programArguments.push('--speed', query.get('speed'));
  }
  if (query.has('mute')) {
    programArguments.push('--mute');
  }
  if (query.has('trace')) {
    programArguments.push('--trace', 'page');
  }
  var environment = {};
  if (query.has('fault-at')) {
    environment.LOCUS_TEST_FAULT_AT_KEY = query.get('fault-at');
  }

  document.getElementById('locus-fullscreen').addEventListener('click', function () {
    // LocusWeb comes with locus.js, which is loaded by the time of a click.
    if (typeof LocusWeb !== 'undefined') {
      LocusWeb.toggleFullscreen();
    }
  });

  return { arguments: programArguments, locusEnvironment: environment };
})();
