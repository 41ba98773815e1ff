// 音で確かめる and F8: the points of the locus found so far, heard once as
// tones one after another, left to right, after the beeps already due. Only
// a press of the button or the key plays them; nothing reaches the lesson
// and nothing on the picture changes. The program tells the points where
// the picture shows them (addPoint); a figure drawn anew forgets them.
var LocusTones = (function () {
  'use strict';

  // The lowest point on the picture sounds at LowestToneHz and the highest
  // at HighestToneHz, on a scale even in octaves.
  var PictureWidthPx = 640;
  var PictureHeightPx = 430;
  var LowestToneHz = 220;
  var HighestToneHz = 880;
  var ToneStepSeconds = 0.25;
  var ToneSeconds = 0.18;
  var ToneFadeSeconds = 0.01;
  var ToneAmplitude = 0.2;
  // Each oscillator starts this long before its fade in, its gain held at
  // 0 until then, so that no tone starts with a click.
  var ToneLeadSeconds = 0.005;
  // The stages that draw a figure anew.
  var FigureStages = ['menu', 'two-point', 'two-line'];

  // The points found since the figure was drawn, in picture pixels.
  var points = [];
  // The oscillators of the set that plays, which a new press stops.
  var playing = [];

  // Takes one of the program's events.
  function note(event) {
    if (event.event === 'stage' && FigureStages.indexOf(event.stage) >= 0) {
      points = [];
    }
  }

  function addPoint(x, y) {
    points.push({ x: x, y: y });
  }

  // The tones for the points: left to right, and up the picture where
  // points share an x, so that a vertical line of points climbs. Each tone
  // starts ToneStepSeconds after the one before; its pitch rises with the
  // point's height on the picture and its pan follows x from -1 (left) to 1.
  function plan() {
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

  function playTone(audio, tone, start) {
    var oscillator = audio.createOscillator();
    oscillator.type = 'sine';
    oscillator.frequency.value = tone.frequencyHz;
    var gain = audio.createGain();
    gain.gain.value = 0;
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
    oscillator.start(Math.max(start - ToneLeadSeconds, audio.currentTime));
    oscillator.stop(start + ToneSeconds);
    return oscillator;
  }

  // A set still playing stops where it is: two sets never sound at once.
  function stopPlaying() {
    playing.forEach(function (oscillator) {
      try {
        oscillator.stop();
      } catch (error) {
        // It had ended already.
      }
    });
    playing = [];
  }

  // sound: start() starts the page's sound where the browser lets it and
  // gives its AudioContext, or null; freeAtSeconds() the context's time from
  // which a tone no longer runs into a beep. Returns whether there was a
  // point to hear.
  function play(sound) {
    var tones = plan();
    if (tones.length === 0) {
      return false;
    }
    var audio = sound.start();
    if (!audio) {
      return true;
    }
    var schedule = function () {
      stopPlaying();
      var begin = sound.freeAtSeconds();
      playing = tones.map(function (tone) {
        return playTone(audio, tone, begin + tone.startSeconds);
      });
    };
    if (audio.state === 'running') {
      schedule();
    } else {
      audio.resume().then(schedule, function () {});
    }
    return true;
  }

  return { note: note, addPoint: addPoint, plan: plan, play: play };
})();
