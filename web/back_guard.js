// Back (the Chromebook's key where F1 would be, a tablet's swipe) pauses as
// F1 does: the page keeps a history entry of its own above the page, which
// Back takes instead of the page. The entry is made again at the next key or
// tap (guard), since browsers let Back skip entries that no user action
// made. Leaving by the browser's own controls still works, and asks first
// while a lesson runs.
var LocusBackGuard = (function () {
  'use strict';

  // Whether the page holds the history entry that Back takes.
  var guarded = false;
  var lesson = {
    over: function () {
      return false;
    },
    running: function () {
      return false;
    },
    back: function () {}
  };

  function guard() {
    if (guarded || lesson.over() || !window.history || !window.history.pushState) {
      return;
    }
    try {
      window.history.pushState({ locusBack: true }, '');
      guarded = true;
    } catch (error) {
      // A browser that refuses leaves Back to the page-leave question.
    }
  }

  function onPopState() {
    if (!guarded) {
      return;
    }
    guarded = false;
    if (!lesson.over()) {
      lesson.back();
    }
  }

  // of: over() whether the run is over, running() whether a lesson is under
  // way (leaving then asks first), back() what Back does instead.
  function listen(of) {
    lesson = of;
    window.addEventListener('pointerdown', guard, true);
    window.addEventListener('popstate', onPopState);
    window.addEventListener('beforeunload', function (event) {
      if (lesson.running()) {
        event.preventDefault();
        event.returnValue = '';
      }
    });
  }

  return { listen: listen, guard: guard };
})();
