/*
 * Sets up and drives the reader window for the GUI tests. A temporary root holds the test
 * settings, the built corpus and a program folder. Main frames are created on a data folder by
 * CreateFrame, and MakeFrame and MakeRestoredFrame then bring them on screen. SetUpRoot must run
 * before any frame exists, because it points the settings at the root and installs the presenter
 * that turns every message box into an entry of m_messages.
 */
#include "tests/gui/readerfixture.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>

#include "panel/sortlistctrl.h"
#include "shell/htmlctrl.h"
#include "tests/gui/fixturecorpus.h"

namespace testing_gui {

// A failed QVERIFY returns from this method, so no path is derived from a root that could not be
// made.
void ReaderFixture::SetUpRoot() {
    QVERIFY(m_root.isValid());
    testing_gui::UseTestSettings(m_root.path());
    m_corpus = m_root.filePath("corpus");
    m_programDir = m_root.filePath("program");
    QVERIFY(QDir().mkpath(m_programDir));
    // The presenter ignores the parent widget and only records caption and text, which the tests
    // count afterwards.
    m_boxes.SetPresenter([this](QWidget*, const QString& caption, const QString& text) {
        m_messages.push_back({caption, text});
    });
}

void ReaderFixture::SetUpCorpus() {
    SetUpRoot();
    const QString error =
        testing_gui::BuildFixtureCorpus(QStringLiteral(ORVALE_BUILD_PROGRAM), m_corpus);
    // An empty error string means the corpus was built; any other text fails the setup and is
    // reported as the reason.
    QVERIFY2(error.isEmpty(), qPrintable(error));
}

void ReaderFixture::SetUpCorpus(const QString& source) {
    SetUpRoot();
    const QString error =
        testing_gui::BuildCorpus(QStringLiteral(ORVALE_BUILD_PROGRAM), m_corpus, source);
    QVERIFY2(error.isEmpty(), qPrintable(error));
}

void ReaderFixture::ClearSettings() {
    QSettings settings(shell::kOrganisationName, shell::kApplicationName);
    settings.clear();
    // sync writes the cleared store out now, before the next frame reads it.
    settings.sync();
}

void ReaderFixture::StartReader() {
    m_messages.clear();
    MakeFrame(m_corpus);
}

void ReaderFixture::CreateFrame(const QString& dataDir) {
    // The old frame is destroyed before the new one is built, so two frames never exist at once.
    m_frame.reset();
    shell::FrameConfig config;
    config.dataDir = dataDir.toStdString();
    config.programDir = m_programDir;
    config.tempRoot = m_root.path();
    config.listingPath = m_root.filePath("kvt.txt").toStdString();
    config.allowSplash = false;
    m_frame = std::make_unique<shell::CMainFrame>(config, m_boxes);
}

void ReaderFixture::MakeFrame(const QString& dataDir) {
    CreateFrame(dataDir);
    m_frame->resize(1200, 800);
    m_frame->show();
    m_frame->activateWindow();
    QVERIFY(QTest::qWaitForWindowExposed(m_frame.get()));
    QTRY_COMPARE(View()->url().toString(), QStringLiteral("about:blank"));
}

void ReaderFixture::MakeRestoredFrame() {
    CreateFrame(m_corpus);
    // The size and showing are left to RestoreSession; the wait below fails if the window never
    // appears.
    m_frame->RestoreSession();
    m_frame->activateWindow();
    QVERIFY(QTest::qWaitForWindowExposed(m_frame.get()));
}

void ReaderFixture::Search(const QString& text) {
    testing_gui::TypeKeyword(Form(), text);
    QLineEdit* field = Form()->KeywordBox()->Field();
    QCOMPARE(field->text(), text);
    QTest::keyClick(field, Qt::Key_Return);
}

QString ReaderFixture::Summary() const {
    return qobject_cast<QLabel*>(Form()->Control(panel::kIdcSummary))->text();
}

bool ReaderFixture::WaitForUrlEnding(const QString& suffix) {
    // Returns false after 20 seconds instead of failing, so callers wrap it in QVERIFY.
    return QTest::qWaitFor([&] { return View()->url().toString().endsWith(suffix); }, 20000);
}

void ReaderFixture::PressShortcut(Qt::Key key, Qt::KeyboardModifiers modifiers) {
    m_frame->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_frame.get()));
    QTest::keyClick(m_frame.get(), key, modifiers);
}

bool ReaderFixture::NavigateAndWait(const QString& path) {
    // The spy is attached before navigating so that a fast loadFinished is not missed; takeLast
    // gives the ok flag of the latest load.
    QSignalSpy loaded(View(), &QWebEngineView::loadFinished);
    View()->Navigate2(path);
    return QTest::qWaitFor([&] { return !loaded.isEmpty(); }, 20000) &&
           loaded.takeLast().at(0).toBool();
}

void ReaderFixture::SelectRow(int row) {
    panel::CSortListCtrl* list = Form()->ResultList();
    list->setCurrentItem(list->topLevelItem(row));
}

}  // namespace testing_gui
