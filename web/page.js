// The page's settings for the program, from its query, read before locus.js
// starts it:
//   ?seed=N      the random figures from seed N (as --seed)
//   ?speed=X     run X times as fast (as --speed)
//   ?mute        no beep
//   ?trace       the trace lines in window.locusState().trace
// It also wires the toolbar, shows or hides the keypad (remembered in the
// browser), names the device's keys, keeps the site for offline use (sw.js),
// and, opened from a file, says how to serve the folder instead of starting
// the program.
var Module = (function () {
  'use strict';
  var KeypadSettingKey = 'locus.keypad';

  function element(id) {
    return document.getElementById(id);
  }

  // What the query's settings may be, as the program's options take them,
  // and the rule told on the page for one that is not: the program itself
  // would only end with its English message.
  var QuerySettings = {
    seed: {
      rule: 'seed には 0 から 4294967295 までの整数を、半角の数字で付けます。',
      valid: function (value) {
        return /^[0-9]{1,10}$/.test(value) && Number(value) <= 4294967295;
      }
    },
    speed: {
      rule: 'speed には 0.01 から 1000 までの数を、半角の数字で付けます。',
      valid: function (value) {
        return /^([0-9]+(\.[0-9]*)?|\.[0-9]+)$/.test(value) && Number(value) >= 0.01 &&
          Number(value) <= 1000;
      }
    }
  };

  // The first setting of the query that the program would refuse, or null.
  function badSetting(query) {
    var names = Object.keys(QuerySettings);
    for (var i = 0; i < names.length; ++i) {
      if (query.has(names[i]) && !QuerySettings[names[i]].valid(query.get(names[i]))) {
        return names[i];
      }
    }
    return null;
  }

  // Says in Japanese which setting is wrong and links to the page without
  // it, instead of starting the program.
  function showQueryMessage(query, name) {
    var message = element('locus-query-message');
    message.querySelector('.setting').textContent = name + '=' + query.get(name);
    message.querySelector('.rule').textContent = QuerySettings[name].rule;
    // The other settings as they were written (?mute stays ?mute).
    var rest = window.location.search.replace(/^\?/, '').split('&').filter(function (part) {
      return part !== '' && new URLSearchParams(part).keys().next().value !== name;
    }).join('&');
    message.querySelector('.address').href = window.location.pathname + (rest ? '?' + rest : '');
    message.hidden = false;
    element('locus-loading').hidden = true;
    element('locus-view').hidden = true;
    element('locus-keypad').hidden = true;
    document.querySelector('header .tools').hidden = true;
  }

  function programArguments(query) {
    var list = [];
    if (query.has('seed')) {
      list.push('--seed', query.get('seed'));
    }
    if (query.has('speed')) {
      list.push('--speed', query.get('speed'));
    }
    if (query.has('mute')) {
      list.push('--mute');
    }
    if (query.has('trace')) {
      list.push('--trace', 'page');
    }
    return list;
  }

  // The local time as the window names its pictures: 軌跡-YYYYMMDD-HHMMSS.png.
  function pictureName(now) {
    var two = function (n) {
      return (n < 10 ? '0' : '') + n;
    };
    return '軌跡-' + now.getFullYear() + two(now.getMonth() + 1) + two(now.getDate()) + '-' +
      two(now.getHours()) + two(now.getMinutes()) + two(now.getSeconds()) + '.png';
  }

  function download(blob, name) {
    var link = document.createElement('a');
    link.href = URL.createObjectURL(blob);
    link.download = name;
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(function () {
      URL.revokeObjectURL(link.href);
    }, 60000);
  }

  // 画像を保存: the picture of the moment as a PNG download, from the
  // program's own 640x430 picture (never the picture as scaled on the
  // page), which the program draws into #locus-screen when asked, named by
  // the local time of the click.
  function savePicture() {
    var input = element('locus-input');
    if (input) {
      input.focus();
    }
    // LocusWeb comes with locus.js, which is loaded by the time of a click.
    if (typeof LocusWeb === 'undefined') {
      return;
    }
    var name = pictureName(new Date());
    LocusWeb.takePicture(function (canvas) {
      if (!canvas || !canvas.toBlob) {
        return;
      }
      canvas.toBlob(function (blob) {
        if (blob) {
          download(blob, name);
        }
      }, 'image/png');
    });
  }

  function wireToolbar() {
    element('locus-fullscreen').addEventListener('click', function () {
      if (typeof LocusWeb !== 'undefined') {
        LocusWeb.toggleFullscreen();
      }
    });
    // 音で確かめる: the points found so far, heard left to right. The focus
    // goes back to the stage, as after 画像を保存, so that Enter typed next
    // answers the lesson instead of pressing the button again.
    element('locus-tones').addEventListener('click', function () {
      element('locus-input').focus();
      if (typeof LocusWeb !== 'undefined') {
        LocusWeb.playTones();
      }
    });
    element('locus-save-picture').addEventListener('click', savePicture);
  }

  // The keypad is shown on every device with a touch screen unless the
  // pupil hid it; a choice made on the page is kept in the browser.
  function storedKeypadSetting() {
    try {
      return window.localStorage.getItem(KeypadSettingKey);
    } catch (error) {
      return null;
    }
  }

  function hasTouchScreen() {
    return navigator.maxTouchPoints > 0 ||
      (window.matchMedia && window.matchMedia('(pointer: coarse)').matches);
  }

  function showKeypad(shown) {
    // The focus on a keypad key about to be hidden goes to the stage first,
    // so that the keyboard does not lose its place.
    var keypad = element('locus-keypad');
    if (!shown && keypad.contains(document.activeElement)) {
      element('locus-input').focus({ preventScroll: true });
    }
    keypad.hidden = !shown;
    element('locus-keypad-toggle').setAttribute('aria-pressed', shown ? 'true' : 'false');
    // A touch device with the keypad shown never opens its on-screen
    // keyboard for the hidden input.
    element('locus-input').setAttribute('inputmode', shown ? 'none' : 'text');
  }

  function setUpKeypad() {
    var stored = storedKeypadSetting();
    showKeypad(stored === null ? hasTouchScreen() : stored === 'shown');
    element('locus-keypad-toggle').addEventListener('click', function () {
      var shown = element('locus-keypad').hidden;
      showKeypad(shown);
      try {
        window.localStorage.setItem(KeypadSettingKey, shown ? 'shown' : 'hidden');
      } catch (error) {
        // A browser that keeps nothing forgets the choice with the page.
      }
    });
  }

  function deviceKind() {
    if (/\bCrOS\b/.test(navigator.userAgent)) {
      return 'chromebook';
    }
    return hasTouchScreen() ? 'touch' : 'desktop';
  }

  // The footer names the keys of the device in hand: a Chromebook's Back
  // key (where F1 would be) pauses, and a touch device has the keypad's
  // buttons; the texts inside the picture stay as they are.
  function nameDeviceKeys() {
    var keyLines = {
      chromebook: 'キー：1・2 でレッスンを選ぶ　数字・Enter で距離　0 でデモ　戻るキー（←）で一時停止' +
        '　Backspace で消す　音で確かめるボタンで点を聞く　全画面ボタンで全画面',
      touch: 'キー：1・2 でレッスンを選ぶ　数字・決定 で距離　0 でデモ　一時停止ボタンで一時停止' +
        '　⌫ で消す　音で確かめるボタンで点を聞く　全画面ボタンで全画面',
      desktop: element('locus-keys').textContent
    };
    var kind = deviceKind();
    element('locus-keys').textContent = keyLines[kind];
    if (kind !== 'desktop') {
      element('locus-fullscreen').title = '全画面';
    }
  }

  // The command that serves the page's folder, in the form of the system
  // the browser runs on: a POSIX shell's, or on Windows Python's launcher
  // with the folder as Windows writes it (file:///C:/... is C:\..., and
  // file://server/share/... is \\server\share\...).
  function serveCommand(location, windows) {
    var folder = decodeURIComponent(location.pathname.replace(/\/[^/]*$/, '')) || '/';
    if (!windows) {
      var quoted = "'" + folder.replace(/'/g, "'\\''") + "'";
      return 'python3 -m http.server --bind 127.0.0.1 --directory ' + quoted + ' 8000';
    }
    var path = (location.hostname ? '//' + location.hostname : '') +
      folder.replace(/^\/([A-Za-z]:)/, '$1');
    // A drive's root is C:\. here: a backslash before the closing quote
    // would escape it.
    path = path.replace(/\//g, '\\').replace(/^([A-Za-z]:)$/, '$1\\.');
    return 'py -m http.server --bind 127.0.0.1 --directory "' + path + '" 8000';
  }

  // From a file the browser loads no WebAssembly and runs no service
  // worker: the page says how to serve the folder instead of a black box,
  // and on Windows that the Windows program needs no server.
  function showFileMessage() {
    var windows = /Windows/.test(navigator.userAgent) ||
      /^\/[A-Za-z]:\//.test(window.location.pathname);
    var message = element('locus-file-message');
    message.querySelector('.command').textContent = serveCommand(window.location, windows);
    message.querySelector('.windows').hidden = !windows;
    message.hidden = false;
    element('locus-loading').hidden = true;
    element('locus-view').hidden = true;
    element('locus-keypad').hidden = true;
    document.querySelector('header .tools').hidden = true;
  }

  // Every file of the site is kept by the service worker on the first visit,
  // so that the page starts without the network. It is registered once the
  // program has started, when the browser holds every file the page loads,
  // locus.wasm too: the worker's copy is made from those, and a first
  // visit downloads each file once. Browsers run service workers only on
  // https and on this machine's own addresses.
  function keepOffline() {
    if ('serviceWorker' in navigator && window.isSecureContext) {
      navigator.serviceWorker.register('sw.js').catch(function () {});
    }
  }

  // Loading goes in three steps, which the stage shows until the program's
  // first picture replaces them (web_backend.js): the page, the program's
  // script, the program compiled and started.
  function loadingStep(step) {
    var progress = element('locus-loading-progress');
    // The message is gone once the first picture is up.
    if (!progress) {
      return;
    }
    progress.value = step;
    progress.textContent = step + '/3';
  }

  function loadProgram() {
    var program = document.createElement('script');
    program.src = 'locus.js';
    program.addEventListener('load', function () {
      loadingStep(2);
    });
    document.body.appendChild(program);
  }

  var query = new URLSearchParams(window.location.search);
  wireToolbar();
  nameDeviceKeys();
  setUpKeypad();
  if (window.location.protocol === 'file:') {
    showFileMessage();
    return {};
  }
  var bad = badSetting(query);
  if (bad !== null) {
    showQueryMessage(query, bad);
    return {};
  }
  loadProgram();
  return {
    arguments: programArguments(query),
    onRuntimeInitialized: function () {
      loadingStep(3);
      keepOffline();
    }
  };
})();
