// Test builds only, linked into locus.js ahead of the program (emcc
// --pre-js): ?fault-at=C sets the fault hook's variable, so that typing C
// raises a fault that nothing handles. The web backend hands
// Module.locusEnvironment to the program before it starts.
if (typeof Module !== 'undefined') {
  (function () {
    'use strict';
    var key = new URLSearchParams(window.location.search).get('fault-at');
    if (key !== null) {
      Module.locusEnvironment = Object.assign({}, Module.locusEnvironment,
        { LOCUS_TEST_FAULT_AT_KEY: key });
    }
  })();
}
