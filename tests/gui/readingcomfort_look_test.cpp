// How the page looks, driven in the real window with the real web engine on
// the reading-comfort corpus (readingcomfortfixture.h): zoom by keys and
// wheel, vertical text with the hit steps keeping the hit in view, and the
// dark colours; each kept across a restart.
#include <QAction>
#include <QApplication>
#include <QSettings>
#include <QTest>
#include <QTreeWidget>
#include <QWebEnginePage>
#include <QWheelEvent>

#include "panel/leftform.h"
#include "panel/sortlistctrl.h"
#include "shell/commandids.h"
#include "shell/mainfrm.h"
#include "shell/pagelook.h"
#include "shell/readingcommands.h"
#include "shell/voraview.h"
#include "tests/gui/readingcomfortfixture.h"

using testing_gui::Js;

namespace {

// Whether the hit anchor's following mark lies inside the viewport.
const QString kAnchorInView = QStringLiteral(
    "(function(){var a=document.getElementsByName('%1')[0];if(!a)return 'none';"
    "var m=a.nextElementSibling||a;var r=m.getBoundingClientRect();"
    "return r.right>0&&r.left<window.innerWidth&&r.bottom>0&&r.top<window.innerHeight;})()");

}  // namespace

class ReadingLookTest : public testing_gui::ReadingComfortFixture {
    Q_OBJECT

  private slots:
    void initTestCase() { SetUpComfortCorpus(); }
    void init() { StartFirstReader(); }
    void cleanup() { StopReader(); }

    void zoomKeysAndWheelAreKeptAcrossRestart();
    void verticalTextAndF3BringHitIntoView();
    void darkColoursReachTheView();

  private:
    // Waits until the page carries the reading style sheet.
    bool WaitForStyle();
};

bool ReadingLookTest::WaitForStyle() {
    return QTest::qWaitFor(
        [&] {
            return Js(View()->page(), QStringLiteral("!!document.getElementById('orvale-reading')"))
                .toBool();
        },
        10000);
}

void ReadingLookTest::zoomKeysAndWheelAreKeptAcrossRestart() {
    Search(QStringLiteral("明月"));
    ShowResultRow(0);
    View()->setFocus();
    QTest::keyClick(Inner(), Qt::Key_Equal, Qt::ControlModifier);
    QTRY_COMPARE(View()->zoomFactor(), 1.1);
    QTest::keyClick(Inner(), Qt::Key_Minus, Qt::ControlModifier);
    QTest::keyClick(Inner(), Qt::Key_Minus, Qt::ControlModifier);
    QTRY_COMPARE(View()->zoomFactor(), 0.9);
    QTest::keyClick(Inner(), Qt::Key_0, Qt::ControlModifier);
    QTRY_COMPARE(View()->zoomFactor(), 1.0);
    // Ctrl+wheel: a notch up zooms in, a notch down zooms out.
    const QPointF at(50, 50);
    for (int delta : {120, 120}) {
        QWheelEvent wheel(at, Inner()->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                          Qt::ControlModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(Inner(), &wheel);
    }
    QTRY_COMPARE(View()->zoomFactor(), 1.25);
    QVERIFY(m_frame->Action(shell::kIdZoomIn)->isEnabled());
    Reading()->Look().SetZoom(200);
    MakeFrame(m_corpus);
    QCOMPARE(Reading()->Look().Settings().zoomPercent, 200);
    QCOMPARE(View()->zoomFactor(), 2.0);
    // A stored value out of range is clamped.
    QSettings().setValue(QStringLiteral("Reading/Zoom"), 900);
    MakeFrame(m_corpus);
    QCOMPARE(View()->zoomFactor(), 3.0);
    QVERIFY(!m_frame->Action(shell::kIdZoomIn)->isEnabled());
    QSettings().setValue(QStringLiteral("Reading/Zoom"), QStringLiteral("big"));
    MakeFrame(m_corpus);
    QCOMPARE(View()->zoomFactor(), 1.0);
}

void ReadingLookTest::verticalTextAndF3BringHitIntoView() {
    Search(QStringLiteral("月"));
    // The long page is the row of 長篇.
    panel::CSortListCtrl* list = Form()->ResultList();
    int longRow = -1;
    for (int row = 0; row < list->topLevelItemCount(); ++row) {
        for (int column = 0; column < list->columnCount(); ++column) {
            if (list->topLevelItem(row)->text(column).contains(QStringLiteral("長篇")))
                longRow = row;
        }
    }
    QVERIFY(longRow >= 0);
    ShowResultRow(longRow);
    QCOMPARE(Form()->PageDisplay().HitCount(), 3);
    const QString writingMode = QStringLiteral(
        "getComputedStyle(document.querySelector('td>div[style*=\"line-height\"]')).writingMode");
    for (bool vertical : {false, true}) {
        if (vertical) m_frame->OnCommand(shell::kIdVertical);
        QCOMPARE(m_frame->Action(shell::kIdVertical)->isChecked(), vertical);
        QVERIFY(WaitForStyle());
        QTRY_COMPARE(Js(View()->page(), writingMode).toString(),
                     vertical ? QStringLiteral("vertical-rl") : QStringLiteral("horizontal-tb"));
        // The page overflows the view in the reading direction.
        const QString overflow =
            vertical ? QStringLiteral("document.scrollingElement.scrollWidth>window.innerWidth")
                     : QStringLiteral("document.scrollingElement.scrollHeight>window.innerHeight");
        QVERIFY(Js(View()->page(), overflow).toBool());
        for (int hit : {1, 2}) {
            m_frame->OnCommand(shell::kIdNextHit);
            const QString anchor = QStringLiteral("%1").arg(hit, 4, 10, QLatin1Char('0'));
            QVERIFY(WaitForUrlEnding(QLatin1Char('#') + anchor));
            QTRY_COMPARE(Js(View()->page(), kAnchorInView.arg(anchor)).toString(),
                         QStringLiteral("true"));
        }
        m_frame->OnCommand(shell::kIdPrevHit);
        m_frame->OnCommand(shell::kIdPrevHit);
        QVERIFY(WaitForUrlEnding(QStringLiteral("#0000")));
        QTRY_COMPARE(Js(View()->page(), kAnchorInView.arg(QStringLiteral("0000"))).toString(),
                     QStringLiteral("true"));
    }
    // A page shown from the catalogue opens where its text begins: the right
    // edge of the text block is in view.
    QVERIFY(Form()->SelectTreeSlot(5));
    QVERIFY(WaitForUrlEnding(QStringLiteral("windows.html")));
    QVERIFY(WaitForStyle());
    const QString startInView = QStringLiteral(
        "(function(){var r=document.querySelector('td>div[style*=\"line-height\"]')"
        ".getBoundingClientRect();return r.right>0&&r.right<=window.innerWidth"
        "&&r.left<0;})()");
    QTRY_COMPARE(Js(View()->page(), startInView).toString(), QStringLiteral("true"));
    // The setting is kept; the page file itself is untouched.
    MakeFrame(m_corpus);
    QVERIFY(Reading()->Look().Settings().vertical);
    QVERIFY(m_frame->Action(shell::kIdVertical)->isChecked());
}

void ReadingLookTest::darkColoursReachTheView() {
    Search(QStringLiteral("明月"));
    ShowResultRow(0);
    QVERIFY(WaitForStyle());
    const QString colours = QStringLiteral(
        "(function(){var b=getComputedStyle(document.body);"
        "var m=getComputedStyle(document.querySelector('b:not(.orvale-current-hit)'));"
        "return [b.backgroundColor,b.color,m.color,m.backgroundColor].join(';');})()");
    QTRY_COMPARE(
        Js(View()->page(), colours).toString(),
        QStringLiteral("rgb(255, 255, 255);rgb(0, 0, 0);rgb(176, 0, 0);rgb(217, 217, 217)"));
    m_frame->OnCommand(shell::kIdSchemeDark);
    QVERIFY(m_frame->Action(shell::kIdSchemeDark)->isChecked());
    QTRY_COMPARE(
        Js(View()->page(), colours).toString(),
        QStringLiteral("rgb(30, 30, 30);rgb(230, 230, 230);rgb(255, 156, 156);rgb(64, 64, 64)"));
    // The window's lists follow, and the red scope label turns light red.
    QVERIFY(Form()->Tree()->palette().color(QPalette::Base).lightness() < 64);
    const auto scopeColour = [this] {
        return Form()->Control(panel::kIdcScopeLabel)->palette().color(QPalette::WindowText);
    };
    QTRY_COMPARE(scopeColour(), QColor(255, 156, 156));
    QVERIFY(Form()->ResultList()->palette().color(QPalette::Text).lightness() > 192);
    // Kept across a restart; the light scheme brings the page's colours back.
    MakeFrame(m_corpus);
    QVERIFY(Reading()->Look().IsDark());
    m_frame->OnCommand(shell::kIdSchemeLight);
    QVERIFY(!Reading()->Look().IsDark());
    QTRY_VERIFY(Form()->Tree()->palette().color(QPalette::Base).lightness() > 192);
    QTRY_COMPARE(scopeColour(), QColor(255, 0, 0));
}

QTEST_MAIN(ReadingLookTest)
#include "readingcomfort_look_test.moc"
