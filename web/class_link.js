// The page's link to a class (only with ?class=CODE, from the address that
// the class's projector shows): it sends the class server the events of
// this run that the class needs, the stages with their figures and each
// point stored, in order and each once, and shows in the toolbar that the
// page is in a class and how many of its points the class has.
//
// Each event gets the tab's device id (random, kept in sessionStorage, so
// that a reload keeps it) and the next number of that device; nothing
// about the pupil is asked or sent. The server answers with the highest
// number it holds with none missing below it ("acked"); whatever is past
// it is sent again, so a server that was away, or started again, gets
// every event. When the server cannot be reached the lesson goes on as
// ever: the events wait, up to MaxKeptEvents of them, and go when it is
// back. A post that the server refuses as malformed (400) is sent again one
// event at a time; the one event it then refuses is dropped and those after
// it renumbered, so that the rest still arrive and nothing is sent in a
// loop.
var LocusClassLink = (function () {
  'use strict';

  var StorageKey = 'locus.class';
  var DeviceIdChars = 22;
  var DeviceAlphabet = 'ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_';
  // A lesson's run has a few dozen events; a tab keeps this many at most,
  // and past it keeps no more points until the next figure.
  var MaxKeptEvents = 2000;
  // One post carries this many events at most (well inside the server's
  // 16 KiB).
  var MaxEventsPerPost = 40;
  var FirstRetryMs = 1000;
  var LongestRetryMs = 15000;

  var code = null;
  // The tab's link: its device id, its events with their numbers, and how
  // many of them the server holds.
  var link = null;
  var sending = false;
  var retryMs = FirstRetryMs;
  var retryTimer = null;
  // Points are not kept while the events are full, until a figure comes.
  var skippingPoints = false;
  var reachable = true;
  // Set once the server refused the class code.
  var stopped = false;
  // After a refused post: its events go one at a time, up to this number.
  var singlyUntil = 0;

  function randomDeviceId() {
    var bytes = new Uint8Array(DeviceIdChars);
    window.crypto.getRandomValues(bytes);
    var id = '';
    for (var i = 0; i < bytes.length; i++) {
      id += DeviceAlphabet[bytes[i] % DeviceAlphabet.length];
    }
    return id;
  }

  function isLink(value) {
    return value && typeof value.device === 'string' && /^[A-Za-z0-9_-]{8,64}$/.test(value.device) &&
      value.code === code && Array.isArray(value.events) && typeof value.acked === 'number';
  }

  function load() {
    try {
      var stored = JSON.parse(window.sessionStorage.getItem(StorageKey));
      if (isLink(stored)) {
        return stored;
      }
    } catch (error) {
      // Nothing stored, or a tab that keeps nothing: a new link.
    }
    return { code: code, device: randomDeviceId(), events: [], acked: 0 };
  }

  function save() {
    try {
      window.sessionStorage.setItem(StorageKey, JSON.stringify(link));
    } catch (error) {
      // A tab that keeps nothing starts a new device at a reload.
    }
  }

  function lastSeq() {
    return link.events.length ? link.events[link.events.length - 1].seq : 0;
  }

  function pointsHeld() {
    var count = 0;
    for (var i = 0; i < link.events.length; i++) {
      if (link.events[i].event === 'point' && link.events[i].seq <= link.acked) {
        count++;
      }
    }
    return count;
  }

  function showStatus() {
    var status = document.getElementById('locus-class');
    if (!status) {
      return;
    }
    status.hidden = false;
    status.querySelector('.points').textContent = String(pointsHeld());
    status.querySelector('.waiting').hidden = reachable;
  }

  // The event as the server takes it: the trace's object without its time,
  // after the device and its number.
  function pupilEvent(event, seq) {
    var sent = { device: link.device, seq: seq };
    Object.keys(event).forEach(function (key) {
      if (key !== 't') {
        sent[key] = event[key];
      }
    });
    return sent;
  }

  function keep(event) {
    var isStage = event.event === 'stage';
    if (link.events.length >= MaxKeptEvents) {
      skippingPoints = true;
      return false;
    }
    if (!isStage && skippingPoints) {
      return false;
    }
    skippingPoints = false;
    link.events.push(pupilEvent(event, lastSeq() + 1));
    return true;
  }

  function scheduleRetry() {
    if (retryTimer !== null) {
      return;
    }
    retryTimer = setTimeout(function () {
      retryTimer = null;
      send();
    }, retryMs);
    retryMs = Math.min(retryMs * 2, LongestRetryMs);
  }

  function unsent() {
    var waiting = [];
    var most = link.acked < singlyUntil ? 1 : MaxEventsPerPost;
    for (var i = 0; i < link.events.length && waiting.length < most; i++) {
      if (link.events[i].seq > link.acked) {
        waiting.push(link.events[i]);
      }
    }
    return waiting;
  }

  function answered(acked) {
    reachable = true;
    retryMs = FirstRetryMs;
    // A server started again holds less than before: it gets the rest
    // again.
    link.acked = Math.min(acked, lastSeq());
    save();
    showStatus();
  }

  function failed() {
    reachable = false;
    showStatus();
    if (!stopped) {
      scheduleRetry();
    }
  }

  // The server refused the post of these events as malformed: a post of
  // several goes again one at a time; a single event is dropped, and the
  // events after it take its number and those after.
  function refused(waiting) {
    var last = waiting[waiting.length - 1].seq;
    if (waiting.length > 1) {
      singlyUntil = Math.max(singlyUntil, last);
      return;
    }
    var dropped = -1;
    for (var i = 0; i < link.events.length; i++) {
      if (link.events[i].seq === last) {
        dropped = i;
      } else if (dropped >= 0) {
        link.events[i].seq -= 1;
      }
    }
    if (dropped >= 0) {
      link.events.splice(dropped, 1);
    }
    singlyUntil = Math.max(0, singlyUntil - 1);
    save();
  }

  // Sends what the server does not hold yet, one post at a time, until it
  // holds everything.
  function send() {
    if (sending || stopped || retryTimer !== null) {
      return;
    }
    var waiting = unsent();
    if (!waiting.length) {
      return;
    }
    sending = true;
    var body = waiting.map(function (event) {
      return JSON.stringify(event);
    }).join('\n') + '\n';
    fetch('class/events?class=' + encodeURIComponent(code), {
      method: 'POST',
      headers: { 'Content-Type': 'application/x-ndjson' },
      body: body,
      cache: 'no-store'
    }).then(function (response) {
      // Another class's server (started anew, with a new code) takes
      // nothing of this one: the page stops asking.
      if (response.status === 403) {
        stopped = true;
      }
      if (response.status === 400) {
        return { refused: true };
      }
      if (!response.ok) {
        throw new Error('status ' + response.status);
      }
      return response.json();
    }).then(function (answer) {
      sending = false;
      if (answer.refused) {
        reachable = true;
        refused(waiting);
        showStatus();
        send();
        return;
      }
      if (typeof answer.acked !== 'number') {
        throw new Error('no acked');
      }
      var before = link.acked;
      answered(answer.acked);
      // Nothing taken past what was held (the server is full): later.
      if (link.acked === before && unsent().length) {
        scheduleRetry();
      } else {
        send();
      }
    }).catch(function () {
      sending = false;
      failed();
    });
  }

  // Takes one of the program's events.
  function note(event) {
    if (code === null || (event.event !== 'stage' && event.event !== 'point')) {
      return;
    }
    if (keep(event)) {
      save();
      send();
    }
  }

  function start() {
    var query = new URLSearchParams(window.location.search);
    if (!query.has('class') || !query.get('class')) {
      return;
    }
    code = query.get('class');
    link = load();
    save();
    showStatus();
    send();
  }

  start();
  return { note: note };
})();
