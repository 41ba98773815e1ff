// The browser half of the web backend, linked into locus.js ahead of the
// compiled program (emcc --pre-js): the page's platform seam. It owns what a
// window would: the canvas, the keyboard, the sound, the error dialog and
// full screen, and hands the program's events to the page's features
// (keypad.js, back_guard.js, screen_reader.js, tones.js), which the page
// loads before it. The page holds
//   #locus-stage   what full screen shows; the picture is fitted into it
//   #locus-view    the canvas that shows the picture in the stage, in real
//                  (device) pixels, as the program scales it
//   #locus-screen  a hidden 640x430 canvas with the picture itself, drawn
//                  when the page asks for it (takePicture) and when the run
//                  is over
//   #locus-input   a textarea inside the stage that keeps the keyboard focus,
//                  so that an input method can compose into it
//   #locus-fatal   a <dialog> with .caption and .message elements
//   #locus-ended   shown when the run is over
//   #locus-loading shown until the first picture, and then taken out of
//                  the document; until then the keypad's buttons are
//                  disabled and nothing typed reaches the lesson
//
// The program runs between the browser's turns and takes what was typed at
// each of its frames (takeInput); the page's scripts may read
// window.locusState() at any time. While the program waits for a key with
// nothing else due, its picture shown, it sleeps with no timer and no
// animation frame (sleep with block set): only a key, a tap, Back, an ask
// for the picture or a change of the stage's size wakes it. That sleep is
// what locusState().ready reports.
var LocusWeb = (function () {
  'use strict';

  var KeyEnter = 0x0d;
  var KeyBackspace = 0x08;
  var KeyEscape = 0x1b;
  var KeyF1 = 0x110001;
  // The keys that the keypad's data-key names and the keyboard's key names
  // have in common, beyond the characters.
  var NamedKeys = { Backspace: KeyBackspace, Enter: KeyEnter, F1: KeyF1 };
  // The beep, as the window plays it: a soft 2 kHz tone of 100 ms with
  // raised-cosine fades, and a gap after it so that beeps stay apart.
  var BeepFrequencyHz = 2000;
  var BeepToneSeconds = 0.1;
  var BeepFadeSeconds = 0.005;
  var BeepGapSeconds = 0.05;
  var BeepAmplitude = 0.2;
  // Beeps faster than they play are dropped beyond this much queued sound.
  var MaxQueuedSoundSeconds = 1;
  // A sleep may end this much early, at an animation frame: half a frame of
  // a 60 Hz display, so that the frame nearest the deadline is taken.
  var EarlyWakeMs = 8;
  // A longer sleep waits on a timer alone until this long before its
  // deadline, two frames of a 60 Hz display, and only then on the frames, so
  // that a sleep past frames that show nothing wakes the page for none.
  var FramesLeadMs = 34;
  // What 音で確かめる and F8 say where there is no point to hear.
  var NoPointsText = '見つけた点は、まだありません。';

  var queue = [];
  var state = {
    virtualSeconds: 0,
    frames: 0,
    keys: 0,
    beeps: 0,
    trace: [],
    ended: false,
    status: null,
    fatal: null,
    startError: null,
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
  var viewContext = null;
  // What waits for the picture on #locus-screen.
  var pictureWanted = [];
  // The stage's size in real pixels and where its first whole real pixel is,
  // and whether the program has yet to fit the picture to it.
  var area = { widthPx: 0, heightPx: 0, leftPx: 0, topPx: 0, ratio: 1, changed: true };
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
    LocusBackGuard.guard();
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

  // A keypad button's key, by its data-key: a named key or one character.
  function keyOfName(name) {
    if (Object.prototype.hasOwnProperty.call(NamedKeys, name)) {
      return NamedKeys[name];
    }
    var points = codePoints(name || '');
    return points.length === 1 ? points[0] : null;
  }

  // A keypad button pressed: whether its key went to the lesson.
  function pressKeypad(name) {
    startAudio();
    LocusBackGuard.guard();
    var key = keyOfName(name);
    if (state.ended || !loaded || key === null) {
      return false;
    }
    pushKey(key);
    return true;
  }

  function listenToInput() {
    var input = element('locus-input');
    if (!input) {
      return;
    }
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

  function listenToStage() {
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
    // The window's focus is left alone: Tab from the browser's toolbar
    // comes to the page's toolbar first, and the browser puts the focus
    // back where it was when the window is left and taken up again.
    window.addEventListener('resize', fitPicture);
    ['fullscreenchange', 'webkitfullscreenchange'].forEach(function (name) {
      document.addEventListener(name, function () {
        fitPicture();
        takeFocus();
      });
    });
  }

  function listen() {
    window.addEventListener('keydown', onKeyDown, true);
    // Browsers start sound only after a gesture; iPad browsers count a
    // touch's end or a click, not its start.
    ['pointerdown', 'touchend', 'click'].forEach(function (type) {
      window.addEventListener(type, startAudio, true);
    });
    LocusBackGuard.listen({
      over: function () {
        return state.ended;
      },
      running: function () {
        return started && !state.ended;
      },
      back: function () {
        pushKey(KeyF1);
      }
    });
    LocusKeypad.listen(pressKeypad);
    // The toolbar's buttons work with a click but keep the keyboard's focus
    // where it was, so that Enter typed next goes to the lesson, not to the
    // button clicked last.
    Array.prototype.forEach.call(document.querySelectorAll('header button'), function (button) {
      button.addEventListener('pointerdown', function (event) {
        event.preventDefault();
      });
    });
    listenToInput();
    listenToStage();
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
  }

  // The first picture is there: the loading message goes, out of the
  // document, so that no screen reader reads it once the lesson is up, and
  // the keypad starts to work.
  function finishLoading() {
    loaded = true;
    var loading = element('locus-loading');
    if (loading) {
      loading.hidden = true;
      loading.remove();
    }
    LocusKeypad.enable();
    whenIdle(fetchGlyphPart);
  }

  // The glyph table's second part (glyphs.bin): the program carries the
  // glyphs the lessons print and those a keyboard types without an input
  // method; the rest is fetched once the menu is up and the page is idle.
  // A typed character that only the rest has waits for it, with the keys
  // typed after it, so that it is never drawn as a box. A fetch that fails
  // (the network gone) is tried again when the browser is back online or
  // another such key is typed. state: 'missing', 'fetching', or 'done' once
  // the file was taken (or was not a table, when the keys go on as they are).
  var glyphPart = { state: 'missing' };

  function whenIdle(callback) {
    if (window.requestIdleCallback) {
      window.requestIdleCallback(callback, { timeout: 2000 });
    } else {
      setTimeout(callback, 0);
    }
  }

  function fetchGlyphPart() {
    if (glyphPart.state !== 'missing') {
      return;
    }
    glyphPart.state = 'fetching';
    fetch('glyphs.bin').then(function (response) {
      if (!response.ok) {
        throw new Error('glyphs.bin: ' + response.status);
      }
      return response.arrayBuffer();
    }).then(function (buffer) {
      var bytes = new Uint8Array(buffer);
      HEAPU8.set(bytes, _locus_web_glyph_part_buffer(bytes.length));
      _locus_web_add_glyph_part();
      glyphPart.state = 'done';
      wake();
    }).catch(function () {
      glyphPart.state = 'missing';
      window.addEventListener('online', fetchGlyphPart, { once: true });
    });
  }

  function waitsForGlyphs(item) {
    return item.kind === 'key' && glyphPart.state !== 'done' && item.value >= 0x80 &&
      item.value < 0x110000 && !_locus_web_has_glyph(item.value);
  }

  // Where in the queue the next input the program may take now stands: a
  // key whose glyph has yet to come and the keys after it wait (what is not
  // a key goes past them); -1 when there is none.
  function takableInput() {
    var keysWait = false;
    for (var i = 0; i < queue.length; i++) {
      var item = queue[i];
      if (item.kind === 'key' && (keysWait || waitsForGlyphs(item))) {
        keysWait = true;
        continue;
      }
      return i;
    }
    return -1;
  }

  // What the tones need of the page's sound: the context, started where
  // the browser lets it, and the time after the beeps already due.
  var sound = {
    start: function () {
      startAudio();
      return audio;
    },
    freeAtSeconds: function () {
      return Math.max(audio.currentTime, nextBeepSeconds) + BeepGapSeconds;
    }
  };

  // With no point found yet there is nothing to hear, and the page says so.
  function playTones() {
    if (!LocusTones.play(sound)) {
      LocusScreenReader.say(NoPointsText);
    }
  }

  // Draws the picture into #locus-screen (none before the first frame) and
  // hands it to what waited for it.
  function showPicture(rgba, width, height) {
    var canvas = element('locus-screen');
    if (canvas && width > 0 && height > 0) {
      if (!context2d) {
        context2d = canvas.getContext('2d');
      }
      var pixels = new Uint8ClampedArray(rgba.buffer, rgba.byteOffset, rgba.length);
      context2d.putImageData(new ImageData(pixels, width, height), 0, 0);
    }
    var waiting = pictureWanted;
    pictureWanted = [];
    waiting.forEach(function (callback) {
      callback(canvas);
    });
  }

  // The run is over: the page shows it, and a screen reader is told what
  // the page shows.
  function showEnded(text) {
    var ended = element('locus-ended');
    if (ended) {
      if (text) {
        ended.textContent = text;
      }
      ended.hidden = false;
      LocusScreenReader.say(ended.textContent);
    }
  }

  window.locusState = function () {
    var copy = Object.assign({}, state);
    copy.ready = state.sleeping === 'blocked' && queue.length === 0;
    copy.trace = state.trace.slice();
    copy.view = state.view && Object.assign({}, state.view);
    copy.audio = audio ? audio.state : 'none';
    copy.fullscreen = !!fullscreenElement();
    copy.glyphs = glyphPart.state;
    return copy;
  };

  if (typeof Module !== 'undefined') {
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
    // The picture itself, 640x430, asked for by takePicture.
    presentPicture: showPicture,

    // The picture scaled to real pixels (width x height), for the fit's
    // place in the stage; only the dirty part of it changed. A picture
    // larger than the scaler makes is scaled smaller, and the browser
    // stretches the rest of the way, smoothly. newFrame: it comes with a
    // frame the program presented, not with a change of the stage.
    presentView: function (rgba, fit, width, height, dirty, newFrame) {
      if (newFrame) {
        state.frames++;
        if (!loaded) {
          finishLoading();
        }
      }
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

    // The next input the program may take now (takableInput).
    takeInput: function () {
      var at = takableInput();
      if (at >= 0) {
        return queue.splice(at, 1)[0];
      }
      if (queue.length > 0) {
        fetchGlyphPart();
      }
      return null;
    },

    // Calls back with #locus-screen once the program has drawn the picture
    // of the moment into it, at its next turn; at once when the run is
    // over, since the last picture is there then.
    takePicture: function (callback) {
      if (state.ended) {
        callback(element('locus-screen'));
        return;
      }
      pictureWanted.push(callback);
      if (pictureWanted.length === 1) {
        push({ kind: 'picture', value: 0 });
      }
    },

    publish: function (virtualUs) {
      state.virtualSeconds = virtualUs / 1e6;
    },

    say: function (row) {
      LocusScreenReader.say(row);
    },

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

    // A line of the program's trace: the page's features take its events.
    trace: function (line, kept) {
      if (kept) {
        state.trace.push(line);
      }
      var event;
      try {
        event = JSON.parse(line);
      } catch (error) {
        return;
      }
      LocusScreenReader.describe(event);
      LocusTones.note(event);
      LocusClassLink.note(event);
    },

    // A point of the locus found, where the picture shows it.
    foundPoint: function (x, y) {
      LocusTones.addPoint(x, y);
      LocusScreenReader.pointFound();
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
          if (performance.now() >= deadline - EarlyWakeMs) {
            done();
          } else {
            frame = requestAnimationFrame(onFrame);
          }
        }
        function onTimer() {
          done();
        }
        function watchFrames() {
          timer = setTimeout(onTimer, Math.max(0, deadline - performance.now()));
          frame = requestAnimationFrame(onFrame);
        }
        function onLead() {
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
        if (takableInput() >= 0 || area.changed) {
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
