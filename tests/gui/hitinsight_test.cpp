// A result page opens with its hit in sight in a small window, in horizontal
// and in vertical text: the page's fixed-width table is wider than the view,
// and a vertical page runs sideways far past it.
#include <QRectF>
#include <QSettings>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QVariant>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <optional>

#include "panel/readingsettings.h"
#include "shell/commandids.h"
#include "shell/currenthit.h"
#include "shell/mainfrm.h"
#include "shell/voraview.h"
#include "tests/gui/fixturecorpus.h"
#include "tests/gui/readerfixture.h"

namespace {

// The current hit's box and the view, in the view's coordinates.
struct Sight {
    QRectF hit;
    double width = 0;
    double height = 0;
    double scrollX = 0;
    double scrollY = 0;

    bool Shows() const {
        return hit.isValid() && hit.left() >= 0 && hit.top() >= 0 && hit.right() <= width &&
               hit.bottom() <= height;
    }
    QString Describe() const {
        return QStringLiteral("hit (%1,%2)-(%3,%4) in %5x%6, scrolled %7,%8")
            .arg(hit.left())
            .arg(hit.top())
            .arg(hit.right())
            .arg(hit.bottom())
            .arg(width)
            .arg(height)
            .arg(scrollX)
            .arg(scrollY);
    }
};

// Nothing when the page has no current hit yet.
std::optional<Sight> CurrentHitSight(QWebEnginePage* page) {
    const QString script =
        QStringLiteral(
            "(function () {"
            "  var e = document.querySelector('b.%1');"
            "  if (!e) return '';"
            "  var r = e.getBoundingClientRect(), v = document.documentElement;"
            "  return [r.left, r.top, r.right, r.bottom, v.clientWidth,"
            "          v.clientHeight, window.scrollX, window.scrollY].join(',');"
            "})()")
            .arg(QString::fromLatin1(shell::kCurrentHitClass));
    QString answer;
    bool done = false;
    page->runJavaScript(script, QWebEngineScript::ApplicationWorld, [&](const QVariant& result) {
        answer = result.toString();
        done = true;
    });
    if (!QTest::qWaitFor([&] { return done; }, 10000)) return std::nullopt;
    const QStringList parts = answer.split(QLatin1Char(','));
    if (parts.size() != 8) return std::nullopt;
    Sight sight;
    sight.hit = QRectF(QPointF(parts[0].toDouble(), parts[1].toDouble()),
                       QPointF(parts[2].toDouble(), parts[3].toDouble()));
    sight.width = parts[4].toDouble();
    sight.height = parts[5].toDouble();
    sight.scrollX = parts[6].toDouble();
    sight.scrollY = parts[7].toDouble();
    return sight;
}

}  // namespace

class HitInSightTest : public testing_gui::ReaderFixture {
    Q_OBJECT

  private slots:
    void initTestCase();
    void init();
    void cleanup();

    void pageOpensWithItsHitInSight_data();
    void pageOpensWithItsHitInSight();
    void hitStepsKeepTheHitInSight_data();
    void hitStepsKeepTheHitInSight();
    void turningTheTextKeepsTheHitInSight();
};

void HitInSightTest::initTestCase() {
    // Page 1: the hit ends the first line of the text block, past the right
    // edge of a narrow view. Page 2: the hit is at the end of a long text,
    // many columns to the left when the text runs vertically. Page 3: the
    // hit begins the text. Page 4: hits at both ends.
    const QString verse = QStringLiteral("閏餘成歲律呂調陽");
    SetUpCorpus(testing_gui::Volume(
        QStringLiteral("経部"), QStringLiteral("千字文"), QStringLiteral("巻一"), 1,
        {testing_gui::Page(QStringLiteral("天地玄黃宇宙洪荒日月盈昃辰宿列張寒來暑往秋鶴") +
                           verse.repeated(8)),
         testing_gui::Page(QStringLiteral("雲騰致雨露結為霜").repeated(80) + QStringLiteral("鳳")),
         testing_gui::Page(QStringLiteral("麟") + verse.repeated(40)),
         testing_gui::Page(QStringLiteral("龍") + verse.repeated(60) + QStringLiteral("龍"))}));
}

void HitInSightTest::init() {
    StartReader();
    m_frame->resize(800, 560);
    QTest::qWait(200);
}

void HitInSightTest::cleanup() {
    StopReader();
    QSettings().remove(QString::fromLatin1(panel::kVerticalKey));
}

void HitInSightTest::pageOpensWithItsHitInSight_data() {
    QTest::addColumn<bool>("vertical");
    QTest::addColumn<QString>("keyword");
    QTest::addColumn<bool>("atStart");  // the page opens unscrolled
    QTest::newRow("horizontal, end of a line") << false << QStringLiteral("鶴") << false;
    QTest::newRow("horizontal, end of a long text") << false << QStringLiteral("鳳") << false;
    QTest::newRow("horizontal, first character") << false << QStringLiteral("麟") << true;
    QTest::newRow("vertical, end of a line") << true << QStringLiteral("鶴") << false;
    QTest::newRow("vertical, end of a long text") << true << QStringLiteral("鳳") << false;
    QTest::newRow("vertical, first character") << true << QStringLiteral("麟") << true;
}

void HitInSightTest::pageOpensWithItsHitInSight() {
    QFETCH(bool, vertical);
    QFETCH(QString, keyword);
    QFETCH(bool, atStart);
    if (vertical) m_frame->OnCommand(shell::kIdVertical);
    Search(keyword);
    SelectRow(0);
    QVERIFY(WaitForUrlEnding(QStringLiteral("#0000")));
    std::optional<Sight> sight;
    QTRY_VERIFY((sight = CurrentHitSight(View()->page())).has_value());
    // The view settles once the page's layout is done.
    QTRY_VERIFY2((sight = CurrentHitSight(View()->page()))->Shows(), qPrintable(sight->Describe()));
    if (atStart) QCOMPARE(sight->scrollX, 0.0);
    QVERIFY(m_messages.empty());
}

void HitInSightTest::hitStepsKeepTheHitInSight_data() {
    QTest::addColumn<bool>("vertical");
    QTest::newRow("horizontal") << false;
    QTest::newRow("vertical") << true;
}

void HitInSightTest::hitStepsKeepTheHitInSight() {
    QFETCH(bool, vertical);
    if (vertical) m_frame->OnCommand(shell::kIdVertical);
    Search(QStringLiteral("龍"));
    SelectRow(0);
    QVERIFY(WaitForUrlEnding(QStringLiteral("#0000")));
    std::optional<Sight> sight;
    QTRY_VERIFY((sight = CurrentHitSight(View()->page())).has_value() && sight->Shows());
    const double start = sight->scrollX;
    for (const char* anchor : {"#0001", "#0000"}) {
        m_frame->OnCommand(anchor[4] == '1' ? shell::kIdNextHit : shell::kIdPrevHit);
        QVERIFY(WaitForUrlEnding(QString::fromLatin1(anchor)));
        QTRY_VERIFY2((sight = CurrentHitSight(View()->page())).has_value() && sight->Shows(),
                     qPrintable(sight ? sight->Describe() : QStringLiteral("no hit")));
    }
    // Back at the first hit, the view is where the page opened.
    QCOMPARE(sight->scrollX, start);
}

void HitInSightTest::turningTheTextKeepsTheHitInSight() {
    Search(QStringLiteral("鳳"));
    SelectRow(0);
    QVERIFY(WaitForUrlEnding(QStringLiteral("#0000")));
    std::optional<Sight> sight;
    QTRY_VERIFY((sight = CurrentHitSight(View()->page())).has_value() && sight->Shows());
    for (int turn = 0; turn < 2; ++turn) {
        m_frame->OnCommand(shell::kIdVertical);
        QTRY_VERIFY2((sight = CurrentHitSight(View()->page())).has_value() && sight->Shows(),
                     qPrintable(sight ? sight->Describe() : QStringLiteral("no hit")));
    }
}

QTEST_MAIN(HitInSightTest)
#include "hitinsight_test.moc"
