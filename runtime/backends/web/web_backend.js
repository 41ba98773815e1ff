// The browser half of the web backend, linked into locus.js ahead of the
// compiled program (emcc --pre-js). It owns what a window would: the canvas,
// the keyboard, the sound, the error dialog and full screen. The page holds
//   #locus-stage   what full screen shows; the picture is centred in it
//   #locus-screen  the 640x430 canvas, inside the stage
//   #locus-input   a textarea inside the stage that keeps the keyboard focus,
//                  so that an input method can compose into it
//   #locus-fatal   a <dialog> with .caption and .message elements
//   #locus-ended   shown when the run is over
// and may set Module.locusEnvironment, environment variables for the program.
//
// The program runs between the browser's turns and takes what was typed at
// each of its frames (takeInput); the page's scripts may read
// window.locusState() at any time.
var LocusWeb = (function () {
  'use strict';

  var KeyEnter = 0x0d;
  var KeyBackspace = 0x08;
  var KeyEscape = 0x1b;
  var KeyTab = 0x09;
  var KeyF1 = 0x110001;
  var ScreenWidthPx = 640;
  var ScreenHeightPx = 430;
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

  var queue = [];
  var state = {
    ready: false,
    virtualSeconds: 0,
    frames: 0,
    keys: 0,
    beeps: 0,
    beepsPlayed: 0,
    trace: [],
    ended: false,
    status: null,
    fatal: null,
    startError: null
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

  function push(item) {
    queue.push(item);
    if (wakeSleeper) {
      wakeSleeper();
    }
  }

  function pushKey(key) {
    state.keys++;
    push({ kind: 'key', value: key });
    if (waitAfterNextKeyUs > 0) {
      push({ kind: 'wait', value: waitAfterNextKeyUs });
      waitAfterNextKeyUs = 0;
    }
  }

  // Typed text: printable characters only; the control keys come from their
  // key presses, so that Enter never arrives twice.
  function pushText(text) {
    codePoints(text || '').forEach(function (point) {
      if (point >= 0x20 && point !== 0x7f) {
        pushKey(point);
      }
    });
  }

  // The one place where key presses are mapped, as in the window: Enter,
  // Backspace, Esc and Tab give their control characters, F1 goes to the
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
        return alt ? null : { key: KeyTab };
      case 'F1':
        // The browser's help never opens; a held F1 pauses once.
        return event.repeat ? {} : { key: KeyF1 };
      case 'F11':
        return { fullscreen: !event.repeat };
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

  function onKeyDown(event) {
    startAudio();
    if (state.ended) {
      return;
    }
    var action = keyAction(event);
    if (action === null) {
      return;
    }
    event.preventDefault();
    if (action.fullscreen) {
      toggleFullscreen();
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

  function listen() {
    window.addEventListener('keydown', onKeyDown, true);
    window.addEventListener('pointerdown', startAudio, true);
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
      if (typeof ResizeObserver !== 'undefined') {
        new ResizeObserver(fitPicture).observe(stage);
      }
    }
    window.addEventListener('resize', fitPicture);
    window.addEventListener('focus', takeFocus);
    document.addEventListener('fullscreenchange', function () {
      fitPicture();
      takeFocus();
    });
    fitPicture();
    takeFocus();
  }

  // The picture at the largest whole factor of real pixels that fits the
  // stage, sharp; a stage smaller than the picture gets it smaller, smooth.
  // It is centred on whole real pixels, so that no edge falls between two.
  function fitPicture() {
    var stage = element('locus-stage');
    var canvas = element('locus-screen');
    if (!stage || !canvas) {
      return;
    }
    var ratio = window.devicePixelRatio || 1;
    var stageWidthPx = Math.floor(stage.clientWidth * ratio);
    var stageHeightPx = Math.floor(stage.clientHeight * ratio);
    if (stageWidthPx <= 0 || stageHeightPx <= 0) {
      return;
    }
    var fit = Math.min(stageWidthPx / ScreenWidthPx, stageHeightPx / ScreenHeightPx);
    var scale = fit >= 1 ? Math.floor(fit) : fit;
    var widthPx = Math.round(ScreenWidthPx * scale);
    var heightPx = Math.round(ScreenHeightPx * scale);
    canvas.style.width = widthPx / ratio + 'px';
    canvas.style.height = heightPx / ratio + 'px';
    // The stage itself may begin between two real pixels.
    var stageBox = stage.getBoundingClientRect();
    var leftPx = Math.round(stageBox.left * ratio + (stageWidthPx - widthPx) / 2) - stageBox.left * ratio;
    var topPx = Math.round(stageBox.top * ratio + (stageHeightPx - heightPx) / 2) - stageBox.top * ratio;
    canvas.style.left = leftPx / ratio + 'px';
    canvas.style.top = topPx / ratio + 'px';
    canvas.style.imageRendering = fit >= 1 ? 'pixelated' : 'auto';
  }

  function toggleFullscreen() {
    var stage = element('locus-stage');
    if (document.fullscreenElement) {
      document.exitFullscreen().catch(function () {});
    } else if (stage && stage.requestFullscreen) {
      stage.requestFullscreen().catch(function () {});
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
    copy.ready = state.ready && queue.length === 0;
    copy.trace = state.trace.slice();
    copy.audio = audio ? audio.state : 'none';
    copy.fullscreen = !!document.fullscreenElement;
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
    },

    takeInput: function () {
      return queue.length > 0 ? queue.shift() : null;
    },

    publish: function (ready, virtualUs) {
      state.ready = ready;
      state.virtualSeconds = virtualUs / 1e6;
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
      if (document.fullscreenElement) {
        document.exitFullscreen().catch(function () {});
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
      state.ready = false;
      showEnded(null);
    },

    startError: function (message) {
      state.ended = true;
      state.startError = message;
      showEnded(message);
    },

    trace: function (line) {
      state.trace.push(line);
    },

    // Resolves at the animation frame nearest the deadline, so that the
    // picture drawn next is painted in that frame; at the deadline itself
    // when no frame comes first (a short sleep, or a hidden page, which gets
    // no frames); and as soon as something is typed.
    sleep: function (milliseconds) {
      return new Promise(function (resolve) {
        var deadline = performance.now() + milliseconds;
        var timer = setTimeout(done, milliseconds);
        var frame = requestAnimationFrame(onFrame);
        function onFrame() {
          if (performance.now() >= deadline - EarlyWakeMs) {
            done();
          } else {
            frame = requestAnimationFrame(onFrame);
          }
        }
        function done() {
          clearTimeout(timer);
          cancelAnimationFrame(frame);
          wakeSleeper = null;
          resolve();
        }
        wakeSleeper = done;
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

    toggleFullscreen: toggleFullscreen
  };
})();
