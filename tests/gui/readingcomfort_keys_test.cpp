// The reading commands at the keyboard, driven in the real window with the
// real web engine on the reading-comfort corpus (readingcomfortfixture.h):
// the Ctrl keys of the page view, find in page, back and forward, the keyword
// history and the keys of every command, from inside the page as well.
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCompleter>
#include <QFile>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <QWebEnginePage>

#include "panel/leftform.h"
#include "panel/sortlistctrl.h"
#include "shell/commandids.h"
#include "shell/findbar.h"
#include "shell/historynav.h"
#include "shell/htmlctrl.h"
#include "shell/keywordhistory.h"
#include "shell/mainfrm.h"
#include "shell/pagelook.h"
#include "shell/readingcommands.h"
#include "shell/voraview.h"
#include "tests/gui/readingcomfortfixture.h"

using testing_gui::Js;

class ReadingKeysTest : public testing_gui::ReadingComfortFixture {
    Q_OBJECT

  private slots:
    // The reading-comfort corpus is built once, and each test starts from a first reader.
    void initTestCase() { SetUpComfortCorpus(); }
    void init() { StartFirstReader(); }
    void cleanup() { StopReader(); }

    void onlyCopyKeysAreTurnedAway();
    void findCountsOccurrences();
    void backAndForwardOverMixedPath();
    void recentKeywordsSurviveRestart();
    void keysReachCommandsFromThePage();
};

void ReadingKeysTest::onlyCopyKeysAreTurnedAway() {
    QTemporaryDir pdfs;
    // PDFs go to a temporary folder, which is removed when the test ends.
    View()->SetPdfFolder(pdfs.path());
    Search(QStringLiteral("明月"));
    ShowResultRow(0);
    View()->setFocus();
    // Keys reach the page only once its inner widget holds focus.
    QVERIFY(QTest::qWaitFor([&] { return Inner()->hasFocus(); }, 5000));
    struct Key {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    };
    // Each of these copy keys, Ctrl+Shift+C and Ctrl+Insert among them, must raise exactly one
    // message.
    const Key guarded[] = {{Qt::Key_C, Qt::ControlModifier},
                           {Qt::Key_X, Qt::ControlModifier},
                           {Qt::Key_A, Qt::ControlModifier},
                           {Qt::Key_Insert, Qt::ControlModifier},
                           {Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier}};
    for (const Key& k : guarded) {
        // The list is emptied on every pass so that each key is counted alone.
        m_messages.clear();
        QTest::keyClick(Inner(), k.key, k.modifiers);
        QCOMPARE(m_messages.size(), std::size_t{1});
        QCOMPARE(m_messages.back().text, QStringLiteral("マウスの右ボタンでコピーして下さい。"));
    }
    m_messages.clear();
    // A bare Ctrl raises nothing, and Ctrl+F opens the find bar without the copy message.
    QTest::keyPress(Inner(), Qt::Key_Control);
    QTest::keyRelease(Inner(), Qt::Key_Control);
    QTest::keyClick(Inner(), Qt::Key_F, Qt::ControlModifier);
    QTRY_VERIFY(Reading()->FindBar().isVisible());
    QVERIFY(m_messages.empty());
    // The bar is closed, and focus goes back to the view before Ctrl+P is pressed.
    Reading()->FindBar().Close();
    // Ctrl+P prints (here, with no printer, to a PDF file).
    View()->setFocus();
    QTest::keyClick(Inner(), Qt::Key_P, Qt::ControlModifier);
    // The path is set first; the message below comes only when printing has finished.
    QTRY_VERIFY_WITH_TIMEOUT(!View()->LastPdfPath().isEmpty(), 10000);
    // Printing has finished when it says where the file went.
    QTRY_VERIFY_WITH_TIMEOUT(!m_messages.empty(), 20000);
    QVERIFY(m_messages.back().text.contains(QStringLiteral("PDFファイルに印刷しました")));
    QVERIFY(QFile::exists(View()->LastPdfPath()));
    // No message of the whole run is the copy refusal, so Ctrl+F and Ctrl+P were let through.
    for (const testing_gui::Message& m : m_messages)
        QVERIFY2(!m.text.contains(QStringLiteral("右ボタン")), qPrintable(m.text));
    // The limited copy of the page menu is still there.
    QCOMPARE(View()->PageMenu()->actions().value(0)->text(),
             QStringLiteral("コピー(300字以内に制限しています。)"));
}

void ReadingKeysTest::findCountsOccurrences() {
    QVERIFY(Form()->SelectTreeSlot(3));
    QVERIFY(WaitForUrlEnding(QStringLiteral("windows.html")));
    QTRY_VERIFY(m_frame->Action(shell::kIdFindInPage)->isEnabled());
    QApplication::clipboard()->setText(QStringLiteral("before"));
    // Find must run on a loaded page, so the test waits for text of the page body first.
    QTRY_VERIFY_WITH_TIMEOUT(Js(View()->page(), QStringLiteral("document.body.innerText"))
                                 .toString()
                                 .contains(QStringLiteral("照高樓")),
                             10000);
    m_frame->OnCommand(shell::kIdFindInPage);
    shell::CFindBar& bar = Reading()->FindBar();
    QVERIFY(bar.isVisible());
    QVERIFY(bar.Field()->hasFocus());
    // The keyword arrives as an input method commit, the way composed text is entered.
    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("明月"));
    QApplication::sendEvent(bar.Field(), &commit);
    // The count reads current / total: Enter moves to 2 of 4, and Shift+Enter goes back to 1.
    QTRY_COMPARE(bar.CountText(), QStringLiteral("1 / 4"));
    QTest::keyClick(bar.Field(), Qt::Key_Return);
    QTRY_COMPARE(bar.CountText(), QStringLiteral("2 / 4"));
    QTest::keyClick(bar.Field(), Qt::Key_Return, Qt::ShiftModifier);
    QTRY_COMPARE(bar.CountText(), QStringLiteral("1 / 4"));
    // Changing the text searches again at once; a word with no match shows 0 / 0.
    bar.Field()->setText(QStringLiteral("高樓"));
    QTRY_COMPARE(bar.CountText(), QStringLiteral("1 / 1"));
    bar.Field()->setText(QStringLiteral("白雲"));
    QTRY_COMPARE(bar.CountText(), QStringLiteral("0 / 0"));
    QTest::keyClick(bar.Field(), Qt::Key_Escape);
    QVERIFY(!bar.isVisible());
    // Find leaves the clipboard untouched.
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("before"));
    // The count text for these arguments is 0 / 0, as the bar shows when nothing matches.
    QCOMPARE(shell::FindCountText(3, 0), QStringLiteral("0 / 0"));
}

void ReadingKeysTest::backAndForwardOverMixedPath() {
    QVERIFY(!m_frame->Action(shell::kIdHistoryBack)->isEnabled());
    QVERIFY(Form()->SelectTreeSlot(3));
    QVERIFY(WaitForUrlEnding(QStringLiteral("windows.html")));
    m_frame->OnCommand(shell::kIdNextPage);
    QCOMPARE(Form()->Position().currentPage, 2);
    Search(QStringLiteral("明月"));
    ShowResultRow(0);
    m_frame->OnCommand(shell::kIdNextHit);
    QVERIFY(WaitForUrlEnding(QStringLiteral("#0001")));
    // Four moves leave three history entries.
    QCOMPARE(Reading()->History().History().Entries().size(), std::size_t{3});
    QVERIFY(m_frame->Action(shell::kIdHistoryBack)->isEnabled());
    QVERIFY(!m_frame->Action(shell::kIdHistoryForward)->isEnabled());

    // Alt+Left: back to page 2, then page 1 of the volume.
    PressShortcut(Qt::Key_Left, Qt::AltModifier);
    QVERIFY(WaitForUrlEnding(QStringLiteral("windows.html")));
    QCOMPARE(Form()->Position().currentPage, 2);
    m_frame->OnCommand(shell::kIdHistoryBack);
    QTRY_COMPARE(Form()->Position().currentPage, 1);
    QVERIFY(!m_frame->Action(shell::kIdHistoryBack)->isEnabled());
    // The mouse's forward button, then Alt+Right: the result page at its hit.
    QTest::mousePress(Form(), Qt::ForwardButton);
    QTRY_COMPARE(Form()->Position().currentPage, 2);
    PressShortcut(Qt::Key_Right, Qt::AltModifier);
    // Forward to the result page lands on hit 1, the hit it was left at.
    QVERIFY(WaitForUrlEnding(QStringLiteral("#0001")));
    QCOMPARE(Form()->PageDisplay().CurrentHit(), 1);
    QVERIFY(!m_frame->Action(shell::kIdHistoryForward)->isEnabled());
    // Going back and forward added nothing.
    QCOMPARE(Reading()->History().History().Entries().size(), std::size_t{3});
}

void ReadingKeysTest::recentKeywordsSurviveRestart() {
    Search(QStringLiteral("明月"));
    Search(QStringLiteral("高樓"));
    Search(QStringLiteral("明月"));
    // The repeated 明月 is not added twice and comes first as the latest, ahead of 高樓.
    QCOMPARE(Reading()->Keywords().Items(),
             (QStringList{QStringLiteral("明月"), QStringLiteral("高樓")}));
    // The new frame replaces the old one and reads the keywords back from the settings.
    MakeFrame(m_corpus);
    shell::CKeywordHistory& keywords = Reading()->Keywords();
    QCOMPARE(keywords.Items(), (QStringList{QStringLiteral("明月"), QStringLiteral("高樓")}));
    // The drop-down offers them; Delete removes the highlighted one.
    Form()->SelectTab(1);
    QLineEdit* field = Form()->KeywordBox()->Field();
    field->setFocus();
    field->setText(QStringLiteral("高樓"));
    QTest::keyClick(field, Qt::Key_Down);
    QAbstractItemView* popup = keywords.Completer()->popup();
    QTRY_VERIFY(popup->isVisible());
    QCOMPARE(popup->model()->rowCount(), 2);
    // Row 1 is 高樓; Delete removes it from the stored history, not just from the popup.
    popup->setCurrentIndex(popup->model()->index(1, 0));
    QTest::keyClick(popup, Qt::Key_Delete);
    QCOMPARE(keywords.Items(), QStringList{QStringLiteral("明月")});
    // Return takes the remaining highlighted entry into the box.
    QTest::keyClick(popup, Qt::Key_Return);
    QTRY_COMPARE(field->text(), QStringLiteral("明月"));
    // After a second restart only 明月 is left, so the deletion was stored.
    MakeFrame(m_corpus);
    QCOMPARE(Reading()->Keywords().Items(), QStringList{QStringLiteral("明月")});
}

void ReadingKeysTest::keysReachCommandsFromThePage() {
    // Every command of these menus shows its key.
    struct Shown {
        int id;
        QKeySequence key;
    };
    const Shown shown[] = {
        {shell::kIdPrint, QKeySequence(Qt::CTRL | Qt::Key_P)},
        {shell::kIdFindInPage, QKeySequence(Qt::CTRL | Qt::Key_F)},
        {shell::kIdFocusKeyword, QKeySequence(Qt::CTRL | Qt::Key_L)},
        {shell::kIdZoomIn, QKeySequence(Qt::CTRL | Qt::Key_Plus)},
        {shell::kIdZoomOut, QKeySequence(Qt::CTRL | Qt::Key_Minus)},
        {shell::kIdZoomReset, QKeySequence(Qt::CTRL | Qt::Key_0)},
        {shell::kIdPrevPage, QKeySequence(Qt::CTRL | Qt::Key_PageUp)},
        {shell::kIdNextPage, QKeySequence(Qt::CTRL | Qt::Key_PageDown)},
        {shell::kIdPrevVolume, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_PageUp)},
        {shell::kIdNextVolume, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_PageDown)},
        {shell::kIdHistoryBack, QKeySequence(Qt::ALT | Qt::Key_Left)},
        {shell::kIdHistoryForward, QKeySequence(Qt::ALT | Qt::Key_Right)},
        {shell::kIdNextHit, QKeySequence(Qt::Key_F3)},
        {shell::kIdVertical, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_V)},
    };
    for (const Shown& s : shown) {
        QAction* action = m_frame->Action(s.id);
        QCOMPARE(action->shortcut(), s.key);
        // An action with no associated objects is in no menu or widget, so its key would not be
        // shown.
        QVERIFY2(!action->associatedObjects().isEmpty(), qPrintable(action->text()));
    }
    // From inside the page: page and volume keys, then the keyword box.
    QVERIFY(Form()->SelectTreeSlot(3));
    QVERIFY(WaitForUrlEnding(QStringLiteral("windows.html")));
    View()->setFocus();
    QVERIFY(QTest::qWaitFor([&] { return Inner()->hasFocus(); }, 5000));
    // Ctrl+PageDown and Ctrl+PageUp turn the page; with Shift added they move to the next volume.
    QTest::keyClick(Inner(), Qt::Key_PageDown, Qt::ControlModifier);
    QTRY_COMPARE(Form()->Position().currentPage, 2);
    QTest::keyClick(Inner(), Qt::Key_PageUp, Qt::ControlModifier);
    QTRY_COMPARE(Form()->Position().currentPage, 1);
    QTest::keyClick(Inner(), Qt::Key_PageDown, Qt::ControlModifier | Qt::ShiftModifier);
    QTRY_COMPARE(Form()->Position().currentVolume, 5);
    // Focus is taken again before each further key, and the wait makes sure the key reaches the
    // page's inner widget.
    View()->setFocus();
    QVERIFY(QTest::qWaitFor([&] { return Inner()->hasFocus(); }, 5000));
    QTest::keyClick(Inner(), Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier);
    QTRY_VERIFY(Reading()->Look().Settings().vertical);
    View()->setFocus();
    QVERIFY(QTest::qWaitFor([&] { return Inner()->hasFocus(); }, 5000));
    // F4 is not one of the keys above, but from the page it also moves focus to the keyword box.
    QTest::keyClick(Inner(), Qt::Key_F4);
    QTRY_VERIFY(Form()->KeywordBox()->Field()->hasFocus());
    // Tab goes down the form in the order it is drawn.
    QWidget* expected[] = {Form()->Control(panel::kIdcSearch), Form()->Control(panel::kIdcVariants),
                           Form()->Control(panel::kIdcAnd)};
    // Each Tab is sent to whichever widget holds focus at that moment.
    for (QWidget* next : expected) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QTRY_COMPARE(QApplication::focusWidget(), next);
    }
    // In the paging row, the page box comes right after the previous-page button in the focus
    // chain.
    QVERIFY(Form()->Control(panel::kIdcPrevResultPage)->nextInFocusChain() ==
            Form()->Control(panel::kIdcResultPageEdit));
    // None of these keys was turned away with a message.
    QVERIFY(m_messages.empty());
}

QTEST_MAIN(ReadingKeysTest)
#include "readingcomfort_keys_test.moc"
