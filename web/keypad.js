// The page's keypad (#locus-keypad): buttons whose data-key names the key
// each one sends, for a touch screen. A button sends its key as the pointer
// touches it, with no delay and no focus taken from the stage's input; a
// click without a pointer (the keyboard's focus, a screen reader) sends it
// too. The buttons stay disabled until the first picture is shown.
var LocusKeypad = (function () {
  'use strict';

  function buttons() {
    return document.querySelectorAll('#locus-keypad button[data-key]');
  }

  // press(name) is given each button's data-key, and answers whether the
  // lesson took the key; a button shows itself pressed only then.
  function listen(press) {
    var keypad = document.getElementById('locus-keypad');
    if (!keypad) {
      return;
    }
    Array.prototype.forEach.call(buttons(), function (button) {
      var name = button.getAttribute('data-key');
      button.addEventListener('pointerdown', function (event) {
        if (event.button !== 0) {
          return;
        }
        event.preventDefault();
        if (press(name)) {
          button.classList.add('pressed');
        }
      });
      ['pointerup', 'pointercancel', 'pointerleave'].forEach(function (type) {
        button.addEventListener(type, function () {
          button.classList.remove('pressed');
        });
      });
      button.addEventListener('click', function (event) {
        if (event.detail === 0) {
          press(name);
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

  function enable() {
    Array.prototype.forEach.call(document.querySelectorAll('#locus-keypad button'), function (button) {
      button.disabled = false;
    });
  }

  return { listen: listen, enable: enable };
})();
