// The reader window across restarts, with the real web engine on the fixture
// corpus of fixturecorpus.h: the remembered session (a second main frame
// reading the same settings file) and stale settings falling back to a first
// start.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QScreen>
#include <QSettings>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>

#include "panel/catalogue.h"
#include "panel/leftform.h"
#include "panel/scrolltoolbar.h"
#include "panel/sortlistctrl.h"
#include "shell/commandids.h"
#include "shell/htmlctrl.h"
#include "shell/mainfrm.h"
#include "shell/messageboxes.h"
#include "shell/qttranslations.h"
#include "shell/st_splitterwnd.h"
#include "shell/voraview.h"
#include "tests/gui/fixturecorpus.h"
#include "tests/gui/readerfixture.h"

// Every test starts its frames itself, as the program does, and leaves no
// settings behind for the next.
class SessionRestartTest : public testing_gui::ReaderFixture {
    Q_OBJECT

  private slots:
    void initTestCase() { SetUpCorpus(); }
    void cleanup();

    void firstStartFillsMostOfTheScreen();
    void restartRemembersResultPageAndOptions();
    void restartInTheWholeCorpusRemembersTheResultPage();
    void restartRemembersCataloguePageAndMaximisedWindow();
    void staleSettingsStartAsFirstStart_data();
    void staleSettingsStartAsFirstStart();

  private:
    // Types text into the keyword box and clicks the search button.
    void ClickSearch(const QString& text);
    // The tree shows 全体, the whole corpus, chosen: the scope of a first start.
    bool WholeCorpusSelected() const {
        // Checks both the tree selection and the form's stored scope, since either one could be
        // right while the other is not.
        const QList<QTreeWidgetItem*> selected = Form()->Tree()->selectedItems();
        return selected.size() == 1 && selected.first() == Form()->Tree()->topLevelItem(0) &&
               Form()->Position().scopeEntry == panel::kWholeCorpusSlot;
    }
};

// Each test makes its own frames, so all teardown happens here: the frame is stopped, recorded
// messages are dropped and the settings file is cleared for the next test.
void SessionRestartTest::cleanup() {
    StopReader();
    m_messages.clear();
    ClearSettings();
}

// Clicks the button rather than calling the search, so the same path a user takes is exercised.
void SessionRestartTest::ClickSearch(const QString& text) {
    testing_gui::TypeKeyword(Form(), text);
    QTest::mouseClick(Form()->Control(panel::kIdcSearch), Qt::LeftButton);
}

void SessionRestartTest::firstStartFillsMostOfTheScreen() {
    MakeRestoredFrame();
    const QRect available = m_frame->screen()->availableGeometry();
    const QRect window = m_frame->geometry();
    // A first start must be at least three quarters of the available width but not the full width;
    // on a 1920-pixel screen that is 1440 to 1919. The width is printed on failure.
    QVERIFY2(window.width() >= available.width() * 3 / 4 && window.width() < available.width(),
             qPrintable(QString::number(window.width())));
    QVERIFY(window.height() >= available.height() * 3 / 4 && window.height() < available.height());
    QVERIFY(!m_frame->isMaximized());
    QCOMPARE(m_frame->Splitter()->sizes().value(0), shell::ST_SplitterWnd::kFirstPaneSize);
    QVERIFY(WholeCorpusSelected());
    // The blank page loads asynchronously, hence the retrying compare.
    QTRY_COMPARE(View()->GetLocationURL(), QStringLiteral("about:blank"));
}

void SessionRestartTest::restartRemembersResultPageAndOptions() {
    MakeRestoredFrame();
    // An explicit geometry gives the restart an exact value to compare against.
    m_frame->setGeometry(120, 90, 1100, 760);
    // Scope 詩経, or, 正文 (the index reloads), variants off, 明月, the
    // first row, the second hit.
    QVERIFY(Form()->SelectTreeSlot(2));
    qobject_cast<QRadioButton*>(Form()->Control(panel::kIdcOr))->setChecked(true);
    // Main is clicked, not only checked, so the form's click handling runs and reloads the index;
    // Or only needs its checked state.
    qobject_cast<QRadioButton*>(Form()->Control(panel::kIdcMain))->click();
    qobject_cast<QCheckBox*>(Form()->Control(panel::kIdcVariants))->setChecked(false);
    ClickSearch(QStringLiteral("明月"));
    QVERIFY(!Form()->Rows().empty());
    Form()->ResultList()->setCurrentItem(Form()->ResultList()->topLevelItem(0));
    QVERIFY(WaitForUrlEnding(QStringLiteral("#0000")));
    // At least two hits are needed for the next-hit command to move to #0001.
    QVERIFY(Form()->PageDisplay().HitCount() >= 2);
    m_frame->OnCommand(shell::kIdNextHit);
    QVERIFY(WaitForUrlEnding(QStringLiteral("#0001")));
    m_frame->Splitter()->setSizes({330, 700});
    // QSplitter emits splitterMoved only for drags, not for setSizes, and the wanted pane width is
    // taken from that signal, so the test emits it as a drag would.
    emit m_frame->Splitter()->splitterMoved(330, 1);
    // Closing the frame is what writes the session that the next frame restores.
    m_frame->close();

    MakeRestoredFrame();
    QCOMPARE(m_frame->geometry(), QRect(120, 90, 1100, 760));
    QCOMPARE(m_frame->Splitter()->WantedFirstPaneSize(), 330);
    // The wanted size is known at once, but the actual pane width only follows after layout, hence
    // the retry.
    QTRY_COMPARE(m_frame->Splitter()->sizes().value(0), 330);
    // The tab widget is found by its object name; index 1 is the tab that was current when the
    // frame was closed.
    QCOMPARE(Form()->findChild<QTabWidget*>(QStringLiteral("ctl1010"))->currentIndex(), 1);
    QCOMPARE(Form()->Position().scopeEntry, 2);
    QCOMPARE(qobject_cast<QLabel*>(Form()->Control(panel::kIdcScopeLabel))->text(),
             QStringLiteral("経部\\詩経"));
    QVERIFY(qobject_cast<QRadioButton*>(Form()->Control(panel::kIdcOr))->isChecked());
    QVERIFY(qobject_cast<QRadioButton*>(Form()->Control(panel::kIdcMain))->isChecked());
    QCOMPARE(Form()->TextLayer(), 1);
    QVERIFY(!qobject_cast<QCheckBox*>(Form()->Control(panel::kIdcVariants))->isChecked());
    QCOMPARE(Form()->KeywordBox()->Field()->text(), QStringLiteral("明月"));
    // The page again, marked, at the hit it was left at; the hit commands work.
    QVERIFY(WaitForUrlEnding(QStringLiteral("#0001")));
    // The restored hit index must match the anchor, so next and previous hit continue from the
    // second hit.
    QCOMPARE(Form()->PageDisplay().CurrentHit(), 1);
    QVERIFY(m_frame->Action(shell::kIdPrevHit)->isEnabled());
    // No message box may be raised while a valid session is restored.
    QVERIFY(m_messages.empty());
}

// A reader who never picks another scope than 全体 finds the page again.
void SessionRestartTest::restartInTheWholeCorpusRemembersTheResultPage() {
    // Unlike the test above, the scope is never changed, so the session stores the whole-corpus
    // slot.
    MakeRestoredFrame();
    QVERIFY(WholeCorpusSelected());
    ClickSearch(QStringLiteral("明月"));
    QVERIFY(!Form()->Rows().empty());
    Form()->ResultList()->setCurrentItem(Form()->ResultList()->topLevelItem(0));
    QVERIFY(WaitForUrlEnding(QStringLiteral("#0000")));
    m_frame->OnCommand(shell::kIdNextHit);
    QVERIFY(WaitForUrlEnding(QStringLiteral("#0001")));
    m_frame->close();

    MakeRestoredFrame();
    QVERIFY(WholeCorpusSelected());
    QCOMPARE(Form()->KeywordBox()->Field()->text(), QStringLiteral("明月"));
    QVERIFY(WaitForUrlEnding(QStringLiteral("#0001")));
    QCOMPARE(Form()->PageDisplay().CurrentHit(), 1);
    QVERIFY(m_messages.empty());
}

void SessionRestartTest::restartRemembersCataloguePageAndMaximisedWindow() {
    MakeRestoredFrame();
    // The volume starts at page 5, so two next-page commands give page 7.
    QVERIFY(Form()->SelectTreeSlot(6));  // 書経 巻一, pages 5..254
    m_frame->OnCommand(shell::kIdNextPage);
    m_frame->OnCommand(shell::kIdNextPage);
    QCOMPARE(Form()->Position().currentPage, 7);
    // Hiding the left pane is stored as hidden column 0 and must survive the restart.
    m_frame->OnCommand(shell::kIdShowAll);  // the left pane hidden
    m_frame->showMaximized();
    QTRY_VERIFY(m_frame->isMaximized());
    m_frame->close();

    MakeRestoredFrame();
    QTRY_VERIFY(m_frame->isMaximized());
    QCOMPARE(m_frame->Splitter()->HiddenColumn(), 0);
    QVERIFY(!Form()->isVisible());
    QCOMPARE(Form()->Position().currentVolume, 6);
    QCOMPARE(Form()->Position().currentPage, 7);
    QVERIFY(WaitForUrlEnding(QStringLiteral("windows.html")));
    QVERIFY(m_frame->Action(shell::kIdPrevPage)->isEnabled());
    // Only checks that the page box text contains 7, whatever other text the toolbar puts beside
    // it.
    QCOMPARE(m_frame->PageToolBar()->findChild<QLineEdit*>()->text().contains(QLatin1String("7")),
             true);
    m_frame->OnCommand(shell::kIdShowAll);
    QVERIFY(Form()->isVisible());
}

void SessionRestartTest::staleSettingsStartAsFirstStart_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("pageKept");
    // An empty key writes nothing, so this row checks that an unchanged session restores the page.
    QTest::newRow("as saved") << QString() << QString() << true;
    // Rows whose key locates the page (corpus, scope, page, volume) must fall back to a first
    // start; rows that only damage window layout must keep the page and repair the bad value.
    QTest::newRow("another corpus") << "Session/Corpus"
                                    << "12 300" << false;
    QTest::newRow("scope slot gone") << "Session/ScopeSlot"
                                     << "42" << false;
    QTest::newRow("scope renamed") << "Session/ScopePath"
                                   << "経部\\易経" << false;
    QTest::newRow("page gone") << "Session/Page"
                               << "4" << false;
    QTest::newRow("volume not a number") << "Session/VolumeSlot"
                                         << "six" << false;
    QTest::newRow("window off screen") << "Session/WindowRect"
                                       << "9000 9000 800 600" << true;
    QTest::newRow("tab out of range") << "Session/Tab"
                                      << "7" << true;
    QTest::newRow("layer out of range") << "Session/TextLayer"
                                        << "-3" << true;
    QTest::newRow("splitter damaged") << "SplitterWnd/Panes_0"
                                      << "-1 x -1 100" << true;
}

// A session that names a page of volume 6 and the scope 書経; one stored
// value damaged at a time.
void SessionRestartTest::staleSettingsStartAsFirstStart() {
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(bool, pageKept);
    MakeRestoredFrame();
    // Opens page 6 of volume 6, then picks scope slot 5, so the session holds both a page and a
    // scope to be checked.
    QVERIFY(Form()->SelectTreeSlot(6));
    m_frame->OnCommand(shell::kIdNextPage);
    QVERIFY(Form()->SelectTreeSlot(5));
    m_frame->close();
    // Destroying the frame before the edit makes sure nothing it writes on teardown can overwrite
    // the damaged value.
    m_frame.reset();
    if (!key.isEmpty()) {
        QSettings settings(shell::kOrganisationName, shell::kApplicationName);
        settings.setValue(key, value);
        // Flushed to disk so the next frame's QSettings reads the damaged value.
        settings.sync();
    }

    MakeRestoredFrame();
    QVERIFY(m_messages.empty());
    const QRect available = m_frame->screen()->availableGeometry();
    // For the off-screen row this proves the stored rectangle was moved back onto the screen.
    QVERIFY(available.intersects(m_frame->geometry()));
    const int tab = Form()->findChild<QTabWidget*>(QStringLiteral("ctl1010"))->currentIndex();
    QVERIFY(tab == 0 || tab == 1);
    QVERIFY(Form()->TextLayer() >= 0 && Form()->TextLayer() <= 2);
    // A damaged splitter entry must still leave the left pane no narrower than its minimum.
    QVERIFY(m_frame->Splitter()->sizes().value(0) >= shell::ST_SplitterWnd::kFirstPaneMinimum);
    if (pageKept) {
        QCOMPARE(Form()->Position().scopeEntry, 5);
        QCOMPARE(Form()->Position().currentPage, 6);
        QVERIFY(WaitForUrlEnding(QStringLiteral("windows.html")));
    } else {
        // As on a first start: the whole corpus chosen, the blank page.
        QVERIFY(WholeCorpusSelected());
        QCOMPARE(Form()->Position().currentVolume, 0);
        // The blank page gives no URL to wait for, so a fixed wait lets a wrongly restored page
        // start loading before the URL is checked.
        QTest::qWait(300);
        QCOMPARE(View()->GetLocationURL(), QStringLiteral("about:blank"));
    }
}

// A hand-written main in place of QTEST_MAIN installs the Qt translations on the application
// before any test runs.
int main(int argc, char** argv) {
    // Qt WebEngine needs shared OpenGL contexts, and the attribute only takes effect if set before
    // QApplication is created.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    shell::InstallQtTranslations(app);
    SessionRestartTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "session_restart_test.moc"
