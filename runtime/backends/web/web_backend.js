// The browser half of the web backend, linked into locus.js ahead of the
// compiled program (emcc --pre-js). It owns what a window would: the canvas,
// the keyboard, the sound, the error dialog and full screen. The page holds
//   #locus-stage   what full screen shows; the picture is fitted into it
//   #locus-view    the canvas that shows the picture in the stage, in real
//                  (device) pixels, as the program scales it
//   #locus-screen  a hidden 640x430 canvas with the picture itself
//   #locus-keypad  buttons whose data-key names the key each one sends
//   #locus-input   a textarea inside the stage that keeps the keyboard focus,
//                  so that an input method can compose into it
//   #locus-fatal   a <dialog> with .caption and .message elements
//   #locus-figure-description  the view canvas's description, which the
//                  page keeps from the program's events
//   #locus-said    an off-screen live region (role log) that a screen reader
//                  reads out: each text row the program shows, once, as a
//                  paragraph of its own, the latest few kept
//   #locus-tones   a button that plays the points found so far as tones
//   #locus-ended   shown when the run is over
//   #locus-loading shown until the first picture, while the keypad's
//                  buttons are disabled and nothing typed reaches the lesson
// and may set Module.locusEnvironment, environment variables for the program.
//
// The program runs between the browser's turns and takes what was typed at
// each of its frames (takeInput); the page's scripts may read
// window.locusState() at any time. While the program waits for a key with
// nothing else due, its picture shown, it sleeps with no timer and no
// animation frame (sleep with block set): only a key, a tap, Back or a
// change of the stage's size wakes it. That sleep is what locusState().ready
// reports.
var LocusWeb = (function () {
  'use strict';

  var KeyEnter = 0x0d;
  var KeyBackspace = 0x08;
  var KeyEscape = 0x1b;
  var KeyF1 = 0x110001;
  // The live region keeps this many rows: enough for a whole screen of
  // text, so that a screen reader's review finds the screen's words there.
  var MaxSaidRows = 40;
  // What the keypad's data-key names send.
  var KeypadKeys = { Backspace: KeyBackspace, Enter: KeyEnter, F1: KeyF1 };
  // The beep, as the window plays it: a soft 2 kHz tone of 100 ms with
  // raised-cosine fades, and a gap after it so that beeps stay apart.
  var BeepFrequencyHz = 2000;
  var BeepToneSeconds = 0.1;
  var BeepFadeSeconds = 0.005;
  var BeepGapSeconds = 0.05;
  var BeepAmplitude = 0.2;
  // The found points as tones, one after another: the lowest point on the
  // picture sounds at LowestToneHz and the highest at HighestToneHz, on a
  // scale even in octaves.
  var PictureWidthPx = 640;
  var PictureHeightPx = 430;
  var LowestToneHz = 220;
  var HighestToneHz = 880;
  var ToneStepSeconds = 0.25;
  var ToneSeconds = 0.18;
  var ToneFadeSeconds = 0.01;
  var ToneAmplitude = 0.2;
  // The two-point lesson's points stand a half-chord above and below AB.
  var TwoPointLineY = 200;
  // Beeps faster than they play are dropped beyond this much queued sound.
  var MaxQueuedSoundSeconds = 1;
  // A sleep may end this much early, at an animation frame: half a frame of
  // a 60 Hz display, so that the frame nearest the deadline is taken.
  var EarlyWakeMs = 8;
  // A longer sleep waits on a timer alone until this long before its
  // deadline, two frames of a 60 Hz display, and only then on the frames, so
  // that a sleep past frames that show nothing wakes the page for none.
  var FramesLeadMs = 34;

  var queue = [];
  var state = {
    virtualSeconds: 0,
    frames: 0,
    keys: 0,
    beeps: 0,
    beepsPlayed: 0,
    // Presses of 音で確かめる or F8, and the tones they scheduled.
    tonePlays: 0,
    tonesPlayed: 0,
    trace: [],
    ended: false,
    status: null,
    fatal: null,
    startError: null,
    // The browser's turns the program took: timers and animation frames of
    // its sleeps, and its yields while it computes.
    wakeups: 0,
    // 'blocked' while it sleeps until something happens, 'timed' while it
    // sleeps towards a deadline, null while it runs.
    sleeping: null,
    // The fit of the picture: 'sharp' fills the stage, 'whole' keeps whole
    // factors; F9 switches.
    fit: 'sharp',
    // The picture shown, in real pixels: the stage's size, and where in it.
    view: null
  };
  var context2d = null;
  var audio = null;
  var nextBeepSeconds = 0;
  var fadeIn = null;
  var fadeOut = null;
  var wakeSleeper = null;
  var yieldChannel = null;
  var yieldResolvers = [];
  var waitAfterNextKeyUs = 0;
  var viewContext = null;
  // The stage's size in real pixels and where its first whole real pixel is,
  // and whether the program has yet to fit the picture to it.
  var area = { widthPx: 0, heightPx: 0, leftPx: 0, topPx: 0, ratio: 1, changed: true };
  // Whether the page holds the history entry that Back takes.
  var backGuarded = false;
  var started = false;
  // Whether the first picture is shown; before it, nothing typed or tapped
  // goes to the lesson.
  var loaded = false;

  function element(id) {
    return document.getElementById(id);
  }

  function codePoints(text) {
    var points = [];
    for (var i = 0; i < text.length;) {
      var point = text.codePointAt(i);
      points.push(point);
      i += point > 0xffff ? 2 : 1;
    }
    return points;
  }

  function wake() {
    if (wakeSleeper) {
      wakeSleeper();
    }
  }

  function push(item) {
    queue.push(item);
    wake();
  }

  function pushKey(key) {
    state.keys++;
    started = true;
    push({ kind: 'key', value: key });
    if (waitAfterNextKeyUs > 0) {
      push({ kind: 'wait', value: waitAfterNextKeyUs });
      waitAfterNextKeyUs = 0;
    }
  }

  // Typed text: printable characters only; the control keys come from their
  // key presses, so that Enter never arrives twice.
  function pushText(text) {
    if (!loaded) {
      return;
    }
    codePoints(text || '').forEach(function (point) {
      if (point >= 0x20 && point !== 0x7f) {
        pushKey(point);
      }
    });
  }

  // The one place where key presses are mapped, as in the window: Enter,
  // Backspace and Esc give their control characters (Tab is the page's), F1 goes to the
  // trap, F11 and Alt+Enter toggle full screen. A held key repeats, except F1
  // and the toggles. A character typed with Ctrl or Meta belongs to the
  // browser. Returns null for a key the lesson leaves alone.
  function keyAction(event) {
    if (event.isComposing || event.keyCode === 229) {
      // An input method is at work: its text comes when it ends.
      return null;
    }
    var alt = event.altKey;
    switch (event.key) {
      case 'Enter':
        return alt ? { fullscreen: !event.repeat } : { key: KeyEnter };
      case 'Backspace':
        return { key: KeyBackspace };
      case 'Escape':
        return { key: KeyEscape };
      case 'Tab':
        // Tab and Shift+Tab move the focus between the page's controls, as
        // on any page, so that the keyboard alone can leave the lesson.
        return null;
      case 'F1':
        // The browser's help never opens; a held F1 pauses once.
        return event.repeat ? {} : { key: KeyF1 };
      case 'F11':
        return { fullscreen: !event.repeat };
      case 'F9':
        return { fit: !event.repeat };
      case 'F8':
        // The page's own key: the points found, heard; the lesson never
        // sees it.
        return event.repeat ? {} : { tones: true };
      default:
        break;
    }
    var points = codePoints(event.key);
    var altGraph = event.getModifierState && event.getModifierState('AltGraph');
    if (points.length !== 1 || ((event.ctrlKey || event.metaKey) && !altGraph)) {
      return null;
    }
    return points[0] >= 0x20 && points[0] !== 0x7f ? { key: points[0] } : null;
  }

  // A button of the page that has the keyboard's focus is pressed with Enter
  // or Space as any button is.
  function pressesFocusedButton(event) {
    var target = event.target;
    return target && target.tagName === 'BUTTON' && (event.key === 'Enter' || event.key === ' ') &&
      !event.altKey;
  }

  function onKeyDown(event) {
    startAudio();
    guardBack();
    if (state.ended || pressesFocusedButton(event)) {
      return;
    }
    var action = keyAction(event);
    if (action === null) {
      return;
    }
    event.preventDefault();
    if (!loaded) {
      return;
    }
    if (action.fullscreen) {
      toggleFullscreen();
    }
    if (action.fit) {
      state.fit = state.fit === 'sharp' ? 'whole' : 'sharp';
      area.changed = true;
      wake();
    }
    if (action.tones) {
      playTones();
    }
    if (action.key !== undefined) {
      pushKey(action.key);
    }
  }

  function takeFocus() {
    var input = element('locus-input');
    if (input && document.activeElement !== input) {
      input.focus({ preventScroll: true });
    }
  }

  // A keypad button sends its key as the pointer touches it, with no delay
  // and no focus taken from the input; a click without a pointer (the
  // keyboard's focus, a screen reader) sends it too.
  function keypadKey(button) {
    var name = button.getAttribute('data-key');
    if (Object.prototype.hasOwnProperty.call(KeypadKeys, name)) {
      return KeypadKeys[name];
    }
    var points = codePoints(name || '');
    return points.length === 1 ? points[0] : null;
  }

  function pressKeypad(button) {
    startAudio();
    guardBack();
    var key = keypadKey(button);
    if (state.ended || !loaded || key === null) {
      return;
    }
    pushKey(key);
    button.classList.add('pressed');
  }

  function listenToKeypad() {
    var keypad = element('locus-keypad');
    if (!keypad) {
      return;
    }
    var buttons = keypad.querySelectorAll('button[data-key]');
    Array.prototype.forEach.call(buttons, function (button) {
      button.addEventListener('pointerdown', function (event) {
        if (event.button !== 0) {
          return;
        }
        event.preventDefault();
        pressKeypad(button);
      });
      ['pointerup', 'pointercancel', 'pointerleave'].forEach(function (type) {
        button.addEventListener(type, function () {
          button.classList.remove('pressed');
        });
      });
      button.addEventListener('click', function (event) {
        if (event.detail === 0) {
          pressKeypad(button);
          button.classList.remove('pressed');
        }
      });
    });
    keypad.addEventListener('contextmenu', function (event) {
      event.preventDefault();
    });
    // No double-tap zoom where touch-action is not enough.
    keypad.addEventListener('dblclick', function (event) {
      event.preventDefault();
    });
  }

  // Back (the Chromebook's key where F1 would be, a tablet's swipe) pauses
  // as F1 does: the page keeps a history entry of its own above the page,
  // which Back takes instead of the page. The entry is made again at the
  // next key or tap, since browsers let Back skip entries that no user
  // action made. Leaving by the browser's own controls still works, and
  // asks first while a lesson runs.
  function guardBack() {
    if (backGuarded || state.ended || !window.history || !window.history.pushState) {
      return;
    }
    try {
      window.history.pushState({ locusBack: true }, '');
      backGuarded = true;
    } catch (error) {
      // A browser that refuses leaves Back to the page-leave question.
    }
  }

  function onPopState() {
    if (!backGuarded) {
      return;
    }
    backGuarded = false;
    if (!state.ended) {
      pushKey(KeyF1);
    }
  }

  function listen() {
    window.addEventListener('keydown', onKeyDown, true);
    // Browsers start sound only after a gesture; iPad browsers count a
    // touch's end or a click, not its start.
    ['pointerdown', 'touchend', 'click'].forEach(function (type) {
      window.addEventListener(type, startAudio, true);
    });
    window.addEventListener('pointerdown', guardBack, true);
    window.addEventListener('popstate', onPopState);
    window.addEventListener('beforeunload', function (event) {
      if (started && !state.ended) {
        event.preventDefault();
        event.returnValue = '';
      }
    });
    listenToKeypad();
    // The toolbar's buttons work with a click but keep the keyboard's focus
    // where it was, so that Enter typed next goes to the lesson, not to the
    // button clicked last.
    Array.prototype.forEach.call(document.querySelectorAll('header button'), function (button) {
      button.addEventListener('pointerdown', function (event) {
        event.preventDefault();
      });
    });
    var input = element('locus-input');
    if (input) {
      input.addEventListener('compositionend', function (event) {
        if (!state.ended) {
          pushText(event.data);
        }
        input.value = '';
      });
      // Text that came without a key press of its own, as from an on-screen
      // keyboard; a handled key press prevents this event.
      input.addEventListener('input', function (event) {
        if (event.inputType === 'insertText' && !event.isComposing && !state.ended) {
          pushText(event.data);
        }
        if (!event.isComposing) {
          input.value = '';
        }
      });
    }
    var stage = element('locus-stage');
    if (stage) {
      stage.addEventListener('pointerdown', function (event) {
        event.preventDefault();
        takeFocus();
      });
      stage.addEventListener('contextmenu', function (event) {
        event.preventDefault();
      });
      if (typeof ResizeObserver !== 'undefined') {
        new ResizeObserver(fitPicture).observe(stage);
      }
    }
    window.addEventListener('resize', fitPicture);
    window.addEventListener('focus', takeFocus);
    ['fullscreenchange', 'webkitfullscreenchange'].forEach(function (name) {
      document.addEventListener(name, function () {
        fitPicture();
        takeFocus();
      });
    });
    fitPicture();
    takeFocus();
  }

  // The stage in real pixels: the whole real pixels inside it, and where the
  // first of them is. The program fits the picture into them and scales it
  // itself (placeView), so that the canvas shows its pixels one for one.
  function fitPicture() {
    var stage = element('locus-stage');
    if (!stage) {
      return;
    }
    var ratio = window.devicePixelRatio || 1;
    var box = stage.getBoundingClientRect();
    var leftPx = Math.ceil(box.left * ratio - 1e-6);
    var topPx = Math.ceil(box.top * ratio - 1e-6);
    var widthPx = Math.max(0, Math.floor(box.right * ratio + 1e-6) - leftPx);
    var heightPx = Math.max(0, Math.floor(box.bottom * ratio + 1e-6) - topPx);
    if (widthPx !== area.widthPx || heightPx !== area.heightPx || leftPx !== area.leftPx ||
        topPx !== area.topPx || ratio !== area.ratio) {
      area = { widthPx: widthPx, heightPx: heightPx, leftPx: leftPx, topPx: topPx, ratio: ratio,
        changed: true, box: box };
      wake();
    }
  }

  // Puts the view canvas at the picture's place in the stage, in real
  // pixels: its backing store is the scaled picture's size, its CSS size the
  // fit's over the device's ratio, its corner on a whole real pixel.
  function placeView(canvas, fit, width, height) {
    if (canvas.width !== width || canvas.height !== height) {
      canvas.width = width;
      canvas.height = height;
      viewContext = null;
    }
    var ratio = area.ratio;
    var box = element('locus-stage').getBoundingClientRect();
    canvas.style.width = fit.width / ratio + 'px';
    canvas.style.height = fit.height / ratio + 'px';
    canvas.style.left = (area.leftPx + fit.x) / ratio - box.left + 'px';
    canvas.style.top = (area.topPx + fit.y) / ratio - box.top + 'px';
    canvas.style.imageRendering = width === fit.width && height === fit.height ? 'pixelated' : 'auto';
    state.view = { areaWidthPx: area.widthPx, areaHeightPx: area.heightPx, xPx: fit.x, yPx: fit.y,
      widthPx: fit.width, heightPx: fit.height, ratio: ratio };
  }

  // Full screen through the standard calls, or the webkit-prefixed ones
  // where only those exist (Safari on an iPad before iPadOS 16.4). The
  // prefixed request returns nothing; a refusal there is only an event.
  function fullscreenElement() {
    return document.fullscreenElement || document.webkitFullscreenElement || null;
  }

  function exitFullscreen() {
    if (document.exitFullscreen) {
      document.exitFullscreen().catch(function () {});
    } else if (document.webkitExitFullscreen) {
      document.webkitExitFullscreen();
    }
  }

  function requestFullscreen(target) {
    if (target.requestFullscreen) {
      target.requestFullscreen().catch(function () {});
    } else if (target.webkitRequestFullscreen) {
      target.webkitRequestFullscreen();
    }
  }

  function toggleFullscreen() {
    var stage = element('locus-stage');
    if (fullscreenElement()) {
      exitFullscreen();
    } else if (stage) {
      requestFullscreen(stage);
    }
    takeFocus();
  }

  // Browsers start sound only after a gesture: the first key or click.
  function startAudio() {
    if (!audio) {
      var Context = window.AudioContext || window.webkitAudioContext;
      if (!Context) {
        return;
      }
      try {
        audio = new Context();
      } catch (error) {
        return;
      }
    }
    if (audio.state === 'suspended') {
      audio.resume().catch(function () {});
    }
  }

  function fadeCurve(rising) {
    var steps = 64;
    var curve = new Float32Array(steps);
    for (var i = 0; i < steps; i++) {
      var position = i / (steps - 1);
      var envelope = 0.5 - 0.5 * Math.cos(Math.PI * (rising ? position : 1 - position));
      curve[i] = BeepAmplitude * envelope;
    }
    return curve;
  }

  function playBeep() {
    var now = audio.currentTime;
    var start = Math.max(now, nextBeepSeconds);
    if (start - now > MaxQueuedSoundSeconds) {
      return;
    }
    if (!fadeIn) {
      fadeIn = fadeCurve(true);
      fadeOut = fadeCurve(false);
    }
    var tone = audio.createOscillator();
    tone.type = 'sine';
    tone.frequency.value = BeepFrequencyHz;
    var gain = audio.createGain();
    gain.gain.value = 0;
    gain.gain.setValueCurveAtTime(fadeIn, start, BeepFadeSeconds);
    gain.gain.setValueCurveAtTime(fadeOut, start + BeepToneSeconds - BeepFadeSeconds, BeepFadeSeconds);
    tone.connect(gain);
    gain.connect(audio.destination);
    tone.start(start);
    tone.stop(start + BeepToneSeconds);
    nextBeepSeconds = start + BeepToneSeconds + BeepGapSeconds;
    state.beepsPlayed++;
  }

  // Adds a row to the live region, which a screen reader reads out as it
  // appears, and lets the oldest go.
  function sayRow(text) {
    var region = element('locus-said');
    if (!region) {
      return;
    }
    var row = document.createElement('p');
    row.textContent = text;
    region.appendChild(row);
    while (region.childElementCount > MaxSaidRows) {
      region.firstElementChild.remove();
    }
  }

  // The first picture is there: the loading message goes, and the keypad
  // starts to work.
  function finishLoading() {
    loaded = true;
    var loading = element('locus-loading');
    if (loading) {
      loading.hidden = true;
    }
    Array.prototype.forEach.call(document.querySelectorAll('#locus-keypad button'), function (button) {
      button.disabled = false;
    });
  }

  // The canvas's description of the figure, in plain Japanese, from the
  // program's events: which figure the stage drew and how many points have
  // been found on it. (A pause is told by the text screen, which says it.)
  var figure = { text: 'メニューの画面です。', points: 0 };
  var FigureTexts = {
    menu: 'メニューの画面です。',
    'two-point': '２点Ａ，Ｂと、線分ＡＢがかかれています。',
    'two-line': '点Ｏで交わる２直線ＯＡ，ＯＢがかかれています。'
  };

  // The points found since the figure was drawn, in picture pixels: a
  // two-point event (a half-chord) stands for the pair above and below AB on
  // the bisector x = AX + HANMIN + 1, as the lesson draws them; a two-line
  // event carries its point.
  var found = { bisectorX: 0, points: [] };

  function keepPoint(event) {
    if (event.value !== undefined) {
      found.points.push({ x: found.bisectorX, y: TwoPointLineY - event.value });
      found.points.push({ x: found.bisectorX, y: TwoPointLineY + event.value });
    } else if (event.x !== undefined && event.y !== undefined) {
      found.points.push({ x: event.x, y: event.y });
    }
  }

  function describeFigure(line) {
    var event;
    try {
      event = JSON.parse(line);
    } catch (error) {
      return;
    }
    if (event.event === 'stage' && FigureTexts[event.stage]) {
      figure.text = FigureTexts[event.stage];
      figure.points = 0;
      found.points = [];
      found.bisectorX = event.HANMIN !== undefined ? Math.fround(event.AX + event.HANMIN + 1) : 0;
    } else if (event.event === 'point') {
      figure.points++;
      keepPoint(event);
    } else {
      return;
    }
    var description = element('locus-figure-description');
    if (description) {
      description.textContent = figure.text +
        (figure.text === FigureTexts.menu ? '' : '見つけた点は ' + figure.points + ' 個です。');
    }
  }

  // The tones for points: left to right, and up the picture where points
  // share an x, so that a vertical line of points climbs. Each tone starts
  // ToneStepSeconds after the one before; its pitch rises with the point's
  // height on the picture and its pan follows x from -1 (left) to 1.
  function planTones(points) {
    var sorted = points.slice().sort(function (a, b) {
      return a.x !== b.x ? a.x - b.x : b.y - a.y;
    });
    return sorted.map(function (point, i) {
      var height = Math.min(Math.max((PictureHeightPx - point.y) / PictureHeightPx, 0), 1);
      var pan = Math.min(Math.max(2 * point.x / PictureWidthPx - 1, -1), 1);
      return {
        x: point.x,
        y: point.y,
        startSeconds: i * ToneStepSeconds,
        frequencyHz: LowestToneHz * Math.pow(HighestToneHz / LowestToneHz, height),
        pan: pan
      };
    });
  }

  function playTone(tone, start) {
    var oscillator = audio.createOscillator();
    oscillator.type = 'sine';
    oscillator.frequency.value = tone.frequencyHz;
    var gain = audio.createGain();
    gain.gain.setValueAtTime(0, start);
    gain.gain.linearRampToValueAtTime(ToneAmplitude, start + ToneFadeSeconds);
    gain.gain.setValueAtTime(ToneAmplitude, start + ToneSeconds - ToneFadeSeconds);
    gain.gain.linearRampToValueAtTime(0, start + ToneSeconds);
    oscillator.connect(gain);
    if (audio.createStereoPanner) {
      var panner = audio.createStereoPanner();
      panner.pan.value = tone.pan;
      gain.connect(panner);
      panner.connect(audio.destination);
    } else {
      gain.connect(audio.destination);
    }
    oscillator.start(start);
    oscillator.stop(start + ToneSeconds);
  }

  // 音で確かめる and F8: the points found so far, heard once, after the
  // beeps already due. Only a press of the button or the key plays them;
  // nothing reaches the lesson and nothing on the picture changes.
  function playTones() {
    var plan = planTones(found.points);
    state.tonePlays++;
    startAudio();
    if (!audio || plan.length === 0) {
      return;
    }
    var schedule = function () {
      var begin = Math.max(audio.currentTime, nextBeepSeconds) + BeepGapSeconds;
      plan.forEach(function (tone) {
        playTone(tone, begin + tone.startSeconds);
      });
      state.tonesPlayed += plan.length;
    };
    if (audio.state === 'running') {
      schedule();
    } else {
      audio.resume().then(schedule, function () {});
    }
  }

  function showEnded(text) {
    var ended = element('locus-ended');
    if (ended) {
      if (text) {
        ended.textContent = text;
      }
      ended.hidden = false;
    }
  }

  window.locusState = function () {
    var copy = Object.assign({}, state);
    copy.ready = state.sleeping === 'blocked' && queue.length === 0;
    copy.trace = state.trace.slice();
    copy.view = state.view && Object.assign({}, state.view);
    copy.audio = audio ? audio.state : 'none';
    copy.tones = planTones(found.points);
    copy.fullscreen = !!fullscreenElement();
    return copy;
  };

  // For tests: a wait right after the next key typed, as a key script's
  // {wait S}; the keys typed after it follow it.
  window.locusTest = {
    waitAfterNextKey: function (seconds) {
      waitAfterNextKeyUs = seconds * 1e6;
    }
  };

  if (typeof Module !== 'undefined') {
    Module.preRun = [].concat(Module.preRun || [], function () {
      if (typeof ENV !== 'undefined' && Module.locusEnvironment) {
        Object.assign(ENV, Module.locusEnvironment);
      }
    });
    Module.onAbort = function (what) {
      state.ended = true;
      state.startError = String(what);
      showEnded('locus: ' + what);
    };
  }

  if (document.readyState === 'loading') {
    document.addEventListener('DOMContentLoaded', listen);
  } else {
    listen();
  }

  return {
    present: function (rgba, width, height) {
      var canvas = element('locus-screen');
      if (!canvas) {
        return;
      }
      if (!context2d) {
        context2d = canvas.getContext('2d');
      }
      var pixels = new Uint8ClampedArray(rgba.buffer, rgba.byteOffset, rgba.length);
      context2d.putImageData(new ImageData(pixels, width, height), 0, 0);
      state.frames++;
      if (!loaded) {
        finishLoading();
      }
    },

    // The picture scaled to real pixels (width x height), for the fit's
    // place in the stage; only the dirty part of it changed. A picture
    // larger than the scaler makes is scaled smaller, and the browser
    // stretches the rest of the way, smoothly.
    presentView: function (rgba, fit, width, height, dirty) {
      var canvas = element('locus-view');
      if (!canvas) {
        return;
      }
      var resized = canvas.width !== width || canvas.height !== height;
      placeView(canvas, fit, width, height);
      if (width <= 0 || height <= 0 || dirty.width <= 0 || dirty.height <= 0) {
        return;
      }
      if (!viewContext) {
        viewContext = canvas.getContext('2d');
      }
      var pixels = new Uint8ClampedArray(rgba.buffer, rgba.byteOffset, rgba.length);
      var image = new ImageData(pixels, width, height);
      if (resized) {
        viewContext.putImageData(image, 0, 0);
      } else {
        viewContext.putImageData(image, 0, 0, dirty.x, dirty.y, dirty.width, dirty.height);
      }
    },

    // The stage's area in real pixels and the fit, once after each change:
    // null when nothing changed since the last call.
    takeArea: function () {
      if (!area.changed) {
        return null;
      }
      area.changed = false;
      return { widthPx: area.widthPx, heightPx: area.heightPx, whole: state.fit === 'whole' };
    },

    takeInput: function () {
      return queue.length > 0 ? queue.shift() : null;
    },

    publish: function (virtualUs) {
      state.virtualSeconds = virtualUs / 1e6;
    },

    say: sayRow,
    beep: function (mute) {
      state.beeps++;
      if (!mute && audio && audio.state === 'running') {
        playBeep();
      }
    },

    fatal: function (caption, message) {
      state.fatal = message;
      // A dialog over a full-screen stage could end up hidden behind it.
      if (fullscreenElement()) {
        exitFullscreen();
      }
      var dialog = element('locus-fatal');
      if (dialog && dialog.showModal) {
        dialog.querySelector('.caption').textContent = caption;
        dialog.querySelector('.message').textContent = message;
        dialog.showModal();
      } else {
        window.alert(caption + '\n\n' + message);
      }
    },

    finish: function (status) {
      state.ended = true;
      state.status = status;
      showEnded(null);
    },

    startError: function (message) {
      state.ended = true;
      state.startError = message;
      showEnded(message);
    },

    trace: function (line, kept) {
      if (kept) {
        state.trace.push(line);
      }
      describeFigure(line);
    },

    // Resolves at the animation frame nearest the deadline, so that the
    // picture drawn next is painted in that frame; at the deadline itself
    // when no frame comes first (a short sleep, or a hidden page, which gets
    // no frames); and as soon as something is typed or the stage changes, at
    // once for what came before the sleep. The frames are watched only over
    // the last FramesLeadMs. With block set there is no deadline: no timer,
    // no frame, only input or a change of the stage.
    sleep: function (milliseconds, block) {
      return new Promise(function (resolve) {
        var timer = null;
        var frame = null;
        var deadline = performance.now() + milliseconds;
        function onFrame() {
          state.wakeups++;
          if (performance.now() >= deadline - EarlyWakeMs) {
            done();
          } else {
            frame = requestAnimationFrame(onFrame);
          }
        }
        function onTimer() {
          state.wakeups++;
          done();
        }
        function watchFrames() {
          timer = setTimeout(onTimer, Math.max(0, deadline - performance.now()));
          frame = requestAnimationFrame(onFrame);
        }
        function onLead() {
          state.wakeups++;
          // A hidden page's timers come late, maybe past the deadline.
          if (performance.now() >= deadline - EarlyWakeMs) {
            done();
          } else {
            watchFrames();
          }
        }
        function done() {
          if (timer !== null) {
            clearTimeout(timer);
          }
          if (frame !== null) {
            cancelAnimationFrame(frame);
          }
          wakeSleeper = null;
          state.sleeping = null;
          resolve();
        }
        if (queue.length > 0 || area.changed) {
          resolve();
          return;
        }
        wakeSleeper = done;
        if (block) {
          state.sleeping = 'blocked';
        } else {
          state.sleeping = 'timed';
          if (milliseconds > FramesLeadMs) {
            timer = setTimeout(onLead, milliseconds - FramesLeadMs);
          } else {
            watchFrames();
          }
        }
      });
    },

    // One turn of the browser's event loop, without a timer's delay.
    yieldToBrowser: function () {
      if (!yieldChannel) {
        yieldChannel = new MessageChannel();
        yieldChannel.port1.onmessage = function () {
          var resolve = yieldResolvers.shift();
          state.wakeups++;
          if (resolve) {
            resolve();
          }
        };
      }
      return new Promise(function (resolve) {
        yieldResolvers.push(resolve);
        yieldChannel.port2.postMessage(0);
      });
    },

    toggleFullscreen: toggleFullscreen,
    playTones: playTones
  };
})();
