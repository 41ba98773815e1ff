// What a screen reader hears of the lesson:
//   #locus-said  an off-screen live region (role log) that it reads out:
//                the text rows that one picture of the program showed, in
//                one paragraph, top to bottom, a line break between rows,
//                the latest few paragraphs kept. A screen reader keeps only
//                the newest of the changes queued on a region and an engine
//                may send the changes of one picture out of order, so a
//                picture is one change. Nothing is said before the page has
//                loaded and first had the focus: until then the screen
//                reader may still follow the document before it, and the
//                rows wait. After that a row is said at once, focus or not.
//   #locus-figure-description  the stage's description of the figure, in
//                plain Japanese: which figure the stage drew (from the
//                program's events) and how many points of the locus the
//                lesson has found on it (pointFound, where it draws each)
//                (a pause is told by the text screen, which says it)
var LocusScreenReader = (function () {
  'use strict';

  // The live region keeps this many paragraphs: enough for a whole screen
  // of text, so that a screen reader's review finds the screen's words there.
  var MaxSaidParagraphs = 40;
  var FigureTexts = {
    menu: 'メニューの画面です。',
    'two-point': '２点Ａ，Ｂと、線分ＡＢがかかれています。',
    'two-line': '点Ｏで交わる２直線ＯＡ，ＯＢがかかれています。'
  };
  var figure = { text: FigureTexts.menu, points: 0 };
  // The rows given since the last paragraph, and whether a flush is due.
  var pending = [];
  var flushDue = false;
  var opened = false;

  function canSpeak() {
    opened = opened || (document.readyState === 'complete' && document.hasFocus());
    return opened;
  }

  // The rows given so far, as one paragraph of the live region, once the
  // page can be heard; the oldest paragraphs go.
  function flush() {
    flushDue = false;
    var region = document.getElementById('locus-said');
    if (!region || pending.length === 0 || !canSpeak()) {
      return;
    }
    var paragraph = document.createElement('p');
    pending.forEach(function (row, index) {
      if (index > 0) {
        paragraph.appendChild(document.createElement('br'));
      }
      paragraph.appendChild(document.createTextNode(row));
    });
    pending = [];
    region.appendChild(paragraph);
    while (region.childElementCount > MaxSaidParagraphs) {
      region.firstElementChild.remove();
    }
  }

  // A row to be said. The rows of one picture come one after another in
  // one turn of the program, so they are gathered until it yields.
  function say(text) {
    pending.push(text);
    if (!flushDue) {
      flushDue = true;
      Promise.resolve().then(flush);
    }
  }

  function showDescription() {
    var description = document.getElementById('locus-figure-description');
    if (description) {
      description.textContent = figure.text +
        (figure.text === FigureTexts.menu ? '' : '見つけた点は ' + figure.points + ' 個です。');
    }
  }

  // Takes one of the program's events: a figure drawn anew.
  function describe(event) {
    if (event.event === 'stage' && FigureTexts[event.stage]) {
      figure.text = FigureTexts[event.stage];
      figure.points = 0;
      showDescription();
    }
  }

  // A point of the locus that the lesson found and drew.
  function pointFound() {
    figure.points++;
    showDescription();
  }

  window.addEventListener('load', flush);
  window.addEventListener('focus', flush);

  return { say: say, describe: describe, pointFound: pointFound };
})();
