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

  // 画像を保存: the picture of the moment as a PNG download, from the
  // program's own 640x430 canvas (never the picture as scaled on the page),
  // named by the local time as the window names it.
  document.getElementById('locus-save-picture').addEventListener('click', function () {
    var canvas = document.getElementById('locus-screen');
    var input = document.getElementById('locus-input');
    if (input) {
      input.focus();
    }
    if (!canvas || !canvas.toBlob) {
      return;
    }
    var now = new Date();
    var two = function (n) {
      return (n < 10 ? '0' : '') + n;
    };
    var name = '軌跡-' + now.getFullYear() + two(now.getMonth() + 1) + two(now.getDate()) + '-' +
      two(now.getHours()) + two(now.getMinutes()) + two(now.getSeconds()) + '.png';
    canvas.toBlob(function (blob) {
      if (!blob) {
        return;
      }
      var link = document.createElement('a');
      link.href = URL.createObjectURL(blob);
      link.download = name;
      document.body.appendChild(link);
      link.click();
      link.remove();
      setTimeout(function () {
        URL.revokeObjectURL(link.href);
      }, 60000);
    }, 'image/png');
  });

  return { arguments: programArguments, locusEnvironment: environment };
})();
