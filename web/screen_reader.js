// What a screen reader hears of the lesson:
//   #locus-said  an off-screen live region (role log) that it reads out:
//                each text row the program shows, once, as a paragraph of
//                its own, the latest few kept
//   #locus-figure-description  the view canvas's description of the figure,
//                in plain Japanese, from the program's events: which figure
//                the stage drew and how many points have been found on it
//                (a pause is told by the text screen, which says it)
var LocusScreenReader = (function () {
  'use strict';

  // The live region keeps this many rows: enough for a whole screen of
  // text, so that a screen reader's review finds the screen's words there.
  var MaxSaidRows = 40;
  var FigureTexts = {
    menu: 'メニューの画面です。',
    'two-point': '２点Ａ，Ｂと、線分ＡＢがかかれています。',
    'two-line': '点Ｏで交わる２直線ＯＡ，ＯＢがかかれています。'
  };
  var figure = { text: FigureTexts.menu, points: 0 };

  // Adds a row to the live region, which a screen reader reads out as it
  // appears, and lets the oldest go.
  function say(text) {
    var region = document.getElementById('locus-said');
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

  // Takes one of the program's events.
  function describe(event) {
    if (event.event === 'stage' && FigureTexts[event.stage]) {
      figure.text = FigureTexts[event.stage];
      figure.points = 0;
    } else if (event.event === 'point') {
      figure.points++;
    } else {
      return;
    }
    var description = document.getElementById('locus-figure-description');
    if (description) {
      description.textContent = figure.text +
        (figure.text === FigureTexts.menu ? '' : '見つけた点は ' + figure.points + ' 個です。');
    }
  }

  return { say: say, describe: describe };
})();
