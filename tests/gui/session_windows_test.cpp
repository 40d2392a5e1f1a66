// The reader window beside its own windows, with the real web engine on the
// fixture corpus of fixturecorpus.h: a narrow window, the result columns, the
// dialogs modal to the main window and in Japanese, the help window, and the
// reader program run as root.
#include <signal.h>
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QWebEngineView>
#include <QWindow>
#include <functional>

#include "panel/leftform.h"
#include "panel/sortlistctrl.h"
#include "shell/commandids.h"
#include "shell/helpwindow.h"
#include "shell/htmlctrl.h"
#include "shell/mainfrm.h"
#include "shell/messageboxes.h"
#include "shell/qttranslations.h"
#include "shell/st_splitterwnd.h"
#include "shell/voraview.h"
#include "tests/gui/fixturecorpus.h"
#include "tests/gui/readerfixture.h"

namespace {

// What a modal dialog looked like when it came up.
struct SeenDialog {
    // Only the first dialog is recorded; later timer ticks leave these fields alone.
    bool seen = false;
    QWidget* parent = nullptr;
    bool modal = false;
    bool transientForFrame = false;
    QString title;
};

// Runs open (which blocks in a modal dialog), inspects the first modal
// dialog that appears and closes it.
SeenDialog WatchModalDialog(QWidget* frame, const std::function<void()>& open) {
    SeenDialog seen;
    QTimer poll;
    poll.setInterval(50);
    // open() blocks in the dialog's own event loop, and a timer still fires inside that nested
    // loop, so polling is how the dialog is reached while it is up.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        // The dialog may be active before it is shown; waiting for isVisible means its window
        // handle and transient parent are set.
        if (!dialog || !dialog->isVisible() || seen.seen) return;
        seen.seen = true;
        seen.parent = dialog->parentWidget();
        seen.modal = dialog->windowModality() != Qt::NonModal;
        // windowHandle can be null for a widget without a native window, so it is tested before
        // use.
        seen.transientForFrame = dialog->windowHandle() &&
                                 dialog->windowHandle()->transientParent() == frame->windowHandle();
        seen.title = dialog->windowTitle();
        // Rejecting ends the dialog's event loop, which lets open() return.
        dialog->reject();
    });
    poll.start();
    open();
    poll.stop();
    return seen;
}

}  // namespace

// Every test starts its frame itself, as the program does, and leaves no
// settings behind for the next.
class SessionWindowsTest : public testing_gui::ReaderFixture {
    Q_OBJECT

  private slots:
    void initTestCase() { SetUpCorpus(); }
    void cleanup();

    void narrowWindowKeepsThePagePaneReadable();
    void resultColumnsFitTheirTexts();
    void dialogsAreModalToTheMainWindow_data();
    void dialogsAreModalToTheMainWindow();
    void helpWindowShowsPagesWithBackAndForward();
    void missingHelpIsReported();
    void readerRunsAsRootAndQuitsOnSigterm();
};

void SessionWindowsTest::cleanup() {
    StopReader();
    m_messages.clear();
    ClearSettings();
}

void SessionWindowsTest::narrowWindowKeepsThePagePaneReadable() {
    MakeRestoredFrame();
    // At 800 pixels the left pane keeps its default width and the page pane still meets its
    // minimum.
    m_frame->resize(800, 560);
    QTRY_COMPARE(m_frame->width(), 800);
    QTRY_COMPARE(m_frame->Splitter()->sizes().value(0), shell::ST_SplitterWnd::kFirstPaneSize);
    QVERIFY(View()->width() >= shell::ST_SplitterWnd::kSecondPaneMinimum);
    // Narrower still: the left pane gives way first.
    m_frame->resize(640, 560);
    // At 640 pixels both panes cannot keep their sizes; the left one shrinks while the page pane
    // stays at its minimum or above.
    QTRY_VERIFY(m_frame->Splitter()->sizes().value(0) < shell::ST_SplitterWnd::kFirstPaneSize);
    QVERIFY(View()->width() >= shell::ST_SplitterWnd::kSecondPaneMinimum);
    // Wide again: the left pane gets back the width it had.
    m_frame->resize(1200, 700);
    // The default width comes back, so the frame keeps the wanted size and not the shrunken one.
    QTRY_COMPARE(m_frame->Splitter()->sizes().value(0), shell::ST_SplitterWnd::kFirstPaneSize);
}

void SessionWindowsTest::resultColumnsFitTheirTexts() {
    // A standalone list, with no frame, so its width alone decides what fits.
    panel::CSortListCtrl list;
    list.resize(250, 300);
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    const QString longTitle = QStringLiteral("李太白文集外篇補遺拾遺續集");
    list.AddRow(QStringLiteral("詩"), longTitle, QStringLiteral("卷一百二十三"), 12, 0);
    list.AddRow(QStringLiteral("詩"), QStringLiteral("杜詩"), QStringLiteral("卷一"), 3, 1);
    list.FitColumns();
    const QFontMetrics metrics(list.font());
    // 類別, 巻 and 頁 whole; 書名 cut, with its whole name as a tooltip.
    for (int column : {0, 2, 3}) {
        for (int row = 0; row < 2; ++row) {
            // Strictly wider than the text's advance means the text is not cut, and a column that
            // is not cut must carry no tooltip.
            QVERIFY(list.columnWidth(column) >
                    metrics.horizontalAdvance(list.topLevelItem(row)->text(column)));
            QVERIFY(list.topLevelItem(row)->toolTip(column).isEmpty());
        }
    }
    // Only the long title is cut at 250 pixels, so only its cell gets the full name as tooltip.
    QCOMPARE(list.topLevelItem(0)->toolTip(1), longTitle);
    QVERIFY(list.topLevelItem(1)->toolTip(1).isEmpty());
    // Wide enough: nothing is cut and no tooltip is left.
    list.resize(900, 300);
    // The refit follows the resize event, hence the retry.
    QTRY_VERIFY(list.topLevelItem(0)->toolTip(1).isEmpty());
    QVERIFY(list.columnWidth(1) > metrics.horizontalAdvance(longTitle));
}

void SessionWindowsTest::dialogsAreModalToTheMainWindow_data() {
    QTest::addColumn<int>("which");
    QTest::addColumn<QString>("title");
    // which chooses the trigger: 0 and 1 run the print-settings command with the left pane or the
    // page view active, giving different dialogs; 2 shows a message box. Titles are checked in
    // Japanese.
    QTest::newRow("print preview, left pane active") << 0 << "印刷のプレビュー";
    QTest::newRow("page setup, page view active") << 1 << "ページ設定";
    QTest::newRow("message box") << 2 << QString(shell::kApplicationName);
}

void SessionWindowsTest::dialogsAreModalToTheMainWindow() {
    QFETCH(int, which);
    QFETCH(QString, title);
    MakeRestoredFrame();
    QVERIFY(Form()->SelectTreeSlot(3));
    QVERIFY(WaitForUrlEnding(QStringLiteral("windows.html")));
    // The print-settings command is only enabled once a page is shown, so the test waits for it.
    QTRY_VERIFY(m_frame->Action(shell::kIdPrintSettings)->isEnabled());
    shell::CMessageBoxes boxes;  // the real, modal message box
    boxes.SetParent(m_frame.get());
    const SeenDialog seen = WatchModalDialog(m_frame.get(), [&] {
        if (which == 2) {
            boxes.Show(QStringLiteral("テスト"));
            return;
        }
        // which is 0 or 1 here; 1 makes the page view active, 0 the left pane.
        m_frame->SetViewActive(which == 1);
        m_frame->OnCommand(shell::kIdPrintSettings);
    });
    QVERIFY(seen.seen);
    QCOMPARE(seen.parent, m_frame.get());
    QVERIFY(seen.modal);
    QVERIFY(seen.transientForFrame);
    QCOMPARE(seen.title, title);
}

void SessionWindowsTest::helpWindowShowsPagesWithBackAndForward() {
    // The help pages are written into the program folder's help directory, where the help command
    // looks for index.html.
    const QString helpDir = QDir(m_programDir).filePath(QStringLiteral("help"));
    QVERIFY(QDir().mkpath(helpDir));
    QFile index(QDir(helpDir).filePath(QStringLiteral("index.html")));
    QVERIFY(index.open(QIODevice::WriteOnly));
    index.write(
        "<html><head><meta charset=\"utf-8\"><title>目次</title></head>"
        "<body><a href=\"second.html\">次</a></body></html>");
    index.close();
    QFile second(QDir(helpDir).filePath(QStringLiteral("second.html")));
    QVERIFY(second.open(QIODevice::WriteOnly));
    second.write(
        "<html><head><meta charset=\"utf-8\"><title>二</title></head><body>二</body></html>");
    second.close();

    MakeRestoredFrame();
    m_frame->OnCommand(shell::kIdHelp);
    shell::CHelpWindow* help = m_frame->HelpWindow();
    QVERIFY(help);
    QVERIFY(QTest::qWaitForWindowExposed(help));
    QWebEngineView* view = help->View();
    QTRY_COMPARE(view->title(), QStringLiteral("目次"));
    // On the first page there is no history, so Back must be disabled.
    QVERIFY(!help->BackAction()->isEnabled());
    // Navigating by URL adds a history entry just as a followed link does, enabling Back.
    view->setUrl(QUrl::fromLocalFile(second.fileName()));
    QTRY_COMPARE(view->title(), QStringLiteral("二"));
    QTRY_VERIFY(help->BackAction()->isEnabled());
    help->BackAction()->trigger();
    QTRY_COMPARE(view->title(), QStringLiteral("目次"));
    QTRY_VERIFY(help->ForwardAction()->isEnabled());
    help->ForwardAction()->trigger();
    QTRY_COMPARE(view->title(), QStringLiteral("二"));
    // Help again brings the same window back with the first page.
    m_frame->OnCommand(shell::kIdHelp);
    // A second help command reuses the existing window and goes back to index.html instead of
    // opening a new one.
    QCOMPARE(m_frame->HelpWindow(), help);
    QTRY_COMPARE(view->title(), QStringLiteral("目次"));
    // It closes with the main window.
    m_frame->close();
    QTRY_VERIFY(!help->isVisible());
    QVERIFY(m_messages.empty());
    // Removing the folder leaves no help for missingHelpIsReported, which runs after this test.
    QDir(helpDir).removeRecursively();
}

void SessionWindowsTest::missingHelpIsReported() {
    MakeRestoredFrame();
    m_frame->OnCommand(shell::kIdHelp);
    // Exactly one message, naming the missing index.html, and no help window created.
    QCOMPARE(m_messages.size(), std::size_t{1});
    QVERIFY(m_messages.front().text.startsWith(QStringLiteral("ヘルプが見つかりません")));
    QVERIFY(m_messages.front().text.contains(QStringLiteral("index.html")));
    QVERIFY(!m_frame->HelpWindow());
}

// The program itself, without the sandbox switch in its environment.
void SessionWindowsTest::readerRunsAsRootAndQuitsOnSigterm() {
    // The sandbox decision this test checks only happens for the root user, so other users skip
    // it.
    if (::geteuid() != 0) QSKIP("needs the root user");
    QTemporaryDir temp;
    QProcess reader;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // With both sandbox switches removed, the program itself must notice it runs as root and turn
    // the sandbox off, which the stderr line checked below reports.
    env.remove(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"));
    env.remove(QStringLiteral("QTWEBENGINE_CHROMIUM_FLAGS"));
    // TMPDIR points at the temporary folder so the program's orvale-* work folder appears there
    // and its removal can be checked; XDG_CONFIG_HOME keeps its settings away from the user's.
    env.insert(QStringLiteral("TMPDIR"), temp.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), temp.filePath(QStringLiteral("config")));
    reader.setProcessEnvironment(env);
    reader.start(QStringLiteral(ORVALE_READER_PROGRAM),
                 {QStringLiteral("--data"), m_corpus, QStringLiteral("-Embedding")});
    QVERIFY(reader.waitForStarted());
    QString folder;
    // The lambda is called on each retry and keeps the first matching folder, giving the program
    // up to 20 s to create it.
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            const QStringList found =
                QDir(temp.path()).entryList({QStringLiteral("orvale-*")}, QDir::Dirs);
            if (!found.isEmpty()) folder = QDir(temp.path()).filePath(found.first());
            return !folder.isEmpty();
        }(),
        20000);
    // The page view has started (about:blank) and the reader runs on.
    QTest::qWait(3000);
    QCOMPARE(reader.state(), QProcess::Running);
    ::kill(static_cast<pid_t>(reader.processId()), SIGTERM);
    QVERIFY(reader.waitForFinished(10000));
    QCOMPARE(reader.exitStatus(), QProcess::NormalExit);
    QCOMPARE(reader.exitCode(), 0);
    QVERIFY(!QFileInfo::exists(folder));
    const QStringList lines = QString::fromUtf8(reader.readAllStandardError()).split('\n');
    // The root warning must appear exactly once, not once per process the web engine starts.
    QCOMPARE(lines.count(
                 QStringLiteral("orvale: running as root: the page view runs without its sandbox")),
             1);
}

// Same start as the restart test: shared OpenGL contexts before QApplication, and translations so
// the dialogs carry Japanese titles.
int main(int argc, char** argv) {
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    shell::InstallQtTranslations(app);
    SessionWindowsTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "session_windows_test.moc"
