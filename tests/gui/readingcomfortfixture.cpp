/*
 * Builds the reading-comfort corpus from two volumes and supplies the helpers its tests share: a
 * blocking JavaScript call, a start with no stored settings, showing one result row, and the
 * widget inside the view that takes keys. SetUpComfortCorpus is for initTestCase and
 * StartFirstReader for init; the other helpers assume a running frame.
 */
#include "tests/gui/readingcomfortfixture.h"

#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineScript>

#include "panel/leftform.h"
#include "panel/sortlistctrl.h"
#include "shell/mainfrm.h"
#include "shell/voraview.h"
#include "tests/gui/fixturecorpus.h"

namespace testing_gui {

namespace {

QString ComfortSource() {
    // Each filler is 800 characters (4 × 200), so the long page is 1603 characters with 月 at
    // offsets 0, 801 and 1602: three hits far enough apart that the page overflows the view.
    const QString filler = QStringLiteral("之乎者也").repeated(200);
    return Volume(QStringLiteral("経部"), QStringLiteral("詩経"), QStringLiteral("巻一"), 1,
                  {Page(QStringLiteral("明月明月明月照高樓"), QStringLiteral("明月注")),
                   Page(QStringLiteral("關關雎鳩在河之洲")),
                   Page(QStringLiteral("窈窕淑女君子好逑"))}) +
           Volume(QStringLiteral("経部"), QStringLiteral("長篇"), QStringLiteral("巻一"), 1,
                  {Page(QStringLiteral("月") + filler + QStringLiteral("月") + filler +
                        QStringLiteral("月"))});
}

}  // namespace

QVariant Js(QWebEnginePage* page, const QString& script) {
    QVariant out;
    bool done = false;
    page->runJavaScript(script, QWebEngineScript::ApplicationWorld, [&](const QVariant& value) {
        out = value;
        done = true;
    });
    // An invalid QVariant on timeout makes the caller's toBool or toString comparison fail instead
    // of hanging the test.
    if (!QTest::qWaitFor([&] { return done; }, 10000)) return {};
    return out;
}

void ReadingComfortFixture::SetUpComfortCorpus() { SetUpCorpus(ComfortSource()); }

void ReadingComfortFixture::StartFirstReader() {
    // Clearing first means no test can restore a session left behind by the one before it.
    ClearSettings();
    StartReader();
}

void ReadingComfortFixture::ShowResultRow(int row) {
    panel::CSortListCtrl* list = Form()->ResultList();
    QVERIFY(list->topLevelItemCount() > row);
    list->setCurrentItem(list->topLevelItem(row));
    // Choosing a row opens its page at the first hit anchor, so the URL ending in #0000 is the
    // sign that the page has loaded.
    QVERIFY(WaitForUrlEnding(QStringLiteral("#0000")));
}

QWidget* ReadingComfortFixture::Inner() const {
    // Web engine views take key input in a child focus proxy; falling back to the view itself
    // keeps the key target non-null when there is none.
    return View()->focusProxy() ? View()->focusProxy() : View();
}

}  // namespace testing_gui
