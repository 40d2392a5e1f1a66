#include "shell/currenthit.h"

#include <QRegularExpression>

namespace shell {

QString CurrentHitStyle() {
    return QStringLiteral("b.%1{color:#FFFFFF !important;background:#C00000 !important;}")
        .arg(QString::fromLatin1(kCurrentHitClass));
}

namespace {

// Brings the first mark (or the bare anchor) into sight. The fragment's own
// scrolling shows the empty anchor, not the mark after it, and may push the
// page sideways when nothing needs it. Along a line the page scrolls from
// the line's start only as far as the mark needs, so the text before it
// stays in sight. Across lines a horizontal page keeps the fragment's
// scrolling (the hit's line on top); a vertical page opens at its start
// (its right edge) when the mark shows there, otherwise with the mark's
// column near the right edge, two characters in.
constexpr const char* kRevealScript = R"JS(
  var target = first || a;
  var reveal = function () {
    var se = d.scrollingElement || d.documentElement;
    var view = d.documentElement;
    var r = target.getBoundingClientRect();
    var vw = view.clientWidth, vh = view.clientHeight;
    var style = getComputedStyle(target);
    var margin = Math.min(2 * (parseFloat(style.fontSize) || 16), vw / 4, vh / 4);
    var x = se.scrollLeft, y = se.scrollTop;
    // The mark's place with the page scrolled to its start (0, 0).
    var left = r.left + x, right = r.right + x, top = r.top + y, bottom = r.bottom + y;
    var alongLine = function (start, end, size) {
      return end + margin <= size ? 0 : Math.max(0, Math.min(start - margin, end + margin - size));
    };
    if (/^vertical/.test(style.writingMode)) {
      y = alongLine(top, bottom, vh);
      if (left >= margin && right <= vw) x = 0;
      else x = Math.min(0, right + margin - vw);
    } else {
      x = alongLine(left, right, vw);
      if (r.top < 0 || r.bottom > vh) y = Math.max(0, top - margin);
    }
    if (x !== se.scrollLeft || y !== se.scrollTop) {
      window.scrollTo({left: x, top: y, behavior: 'instant'});
    }
  };
  // A step within the page scrolls to its fragment in the next frame, after
  // this runs; so the mark is brought into sight again two frames on. On a
  // busy machine that scrolling can come later still: it ends with a
  // hashchange event, after which the mark is brought into sight once more.
  // Only the newest step listens.
  reveal();
  requestAnimationFrame(function () { requestAnimationFrame(reveal); });
  if (window.orvaleReveal) window.removeEventListener('hashchange', window.orvaleReveal);
  window.orvaleReveal = reveal;
  window.addEventListener('hashchange', reveal, {once: true});
)JS";

}  // namespace

QString CurrentHitScript(const QString& anchor) {
    static const QRegularExpression kDigits(QStringLiteral("^[0-9]{1,10}$"));
    const QString name = kDigits.match(anchor).hasMatch() ? anchor : QString();
    return QStringLiteral(R"JS((function () {
  var cls = '%1', name = '%2', d = document;
  if (!d.getElementById('orvale-current-hit-style')) {
    var s = d.createElement('style');
    s.id = 'orvale-current-hit-style';
    s.textContent = '%3';
    (d.head || d.documentElement).appendChild(s);
  }
  var old = d.querySelectorAll('b.' + cls);
  for (var i = 0; i < old.length; i++) old[i].classList.remove(cls);
  if (!name) return 0;
  var a = d.getElementsByName(name)[0];
  if (!a) return 0;
  var isMark = function (e) {
    return e.tagName === 'B' && (e.getAttribute('style') || '').indexOf('color:red') === 0;
  };
  var count = 0, first = null;
  var take = function (e) {
    e.classList.add(cls);
    if (!first) first = e;
    count++;
  };
  if (a.parentElement && isMark(a.parentElement)) take(a.parentElement);
  var w = d.createTreeWalker(d.body || d.documentElement, NodeFilter.SHOW_ELEMENT);
  w.currentNode = a;
  for (var e = w.nextNode(), n = 0; e && n < 500; e = w.nextNode(), n++) {
    if (e.tagName === 'A' && /^[0-9]{4,}$/.test(e.getAttribute('name') || '')) break;
    if (isMark(e)) take(e);
  }
  %4
  return count;
})())JS")
        .arg(QString::fromLatin1(kCurrentHitClass), name, CurrentHitStyle(), kRevealScript);
}

}  // namespace shell
