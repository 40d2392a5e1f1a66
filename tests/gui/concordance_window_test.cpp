// The context column of the result list and the concordance window, driven
// in the reader window on the fixture corpus of fixturecorpus.h with the
// real web engine.
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QTreeWidget>

#include "panel/contextcolumn.h"
#include "panel/export.h"
#include "panel/kwicdelegate.h"
#include "panel/leftform.h"
#include "panel/sortlistctrl.h"
#include "shell/commandids.h"
#include "shell/concordancewindow.h"
#include "shell/distributionwindow.h"
#include "shell/htmlctrl.h"
#include "shell/mainfrm.h"
#include "shell/messageboxes.h"
#include "shell/resultexport.h"
#include "shell/voraview.h"
#include "tests/gui/fixturecorpus.h"
#include "tests/gui/readerfixture.h"

class ConcordanceWindowTest : public testing_gui::ReaderFixture {
    Q_OBJECT

  private slots:
    // SetUpCorpus without an argument uses the fixture corpus.
    void initTestCase() { SetUpCorpus(); }
    // A reader is started for each test and stopped after it, so no test sees another's search.
    void init() { StartReader(); }
    void cleanup() { StopReader(); }

    void contextColumnShowsTheFirstHitOfEachRow();
    void concordanceOpensThePageAtTheHitsAnchor();
    void cancelStopsALongConcordance();
    void exportsReadBackEqualToTheViews();
    void citationNamesTheShownPageAndHit();
    void chartClickNarrowsTheScope();

  private:
    // Types text into the keyword box and runs the search command itself,
    // not through the Enter key that Search presses.
    void SearchByCommand(const QString& text);
};

void ConcordanceWindowTest::SearchByCommand(const QString& text) {
    testing_gui::TypeKeyword(Form(), text);
    Form()->OnSearch();
}

void ConcordanceWindowTest::contextColumnShowsTheFirstHitOfEachRow() {
    SearchByCommand(QStringLiteral("天"));
    panel::CSortListCtrl* list = Form()->ResultList();
    // 天 gives 250 rows (see cancelStopsALongConcordance), but the list shows only its first result
    // page of 100.
    QCOMPARE(list->topLevelItemCount(), 100);  // the first result page only
    QCOMPARE(list->headerItem()->text(panel::kContextColumn), QStringLiteral("文脈"));
    for (int row = 0; row < list->topLevelItemCount(); ++row) {
        const QTreeWidgetItem* item = list->topLevelItem(row);
        // The delegate roles split each context into left text, hit and right text, and the plain
        // text must be exactly their join.
        QCOMPARE(item->data(panel::kContextColumn, panel::kKwicHitRole).toString(),
                 QStringLiteral("天"));
        const QString left = item->data(panel::kContextColumn, panel::kKwicLeftRole).toString();
        const QString right = item->data(panel::kContextColumn, panel::kKwicRightRole).toString();
        QCOMPARE(item->text(panel::kContextColumn), left + QStringLiteral("天") + right);
        // No markup from the page may leak into the context text.
        QVERIFY(!item->text(panel::kContextColumn).contains(QLatin1Char('<')));
    }
    // The other columns stay as they were.
    QCOMPARE(list->topLevelItem(0)->text(1), QStringLiteral("書経"));

    SearchByCommand(QStringLiteral("明月"));
    QCOMPARE(list->topLevelItemCount(), 1);
    QCOMPARE(list->topLevelItem(0)->data(panel::kContextColumn, panel::kKwicHitRole).toString(),
             QStringLiteral("明月"));
}

void ConcordanceWindowTest::concordanceOpensThePageAtTheHitsAnchor() {
    // The concordance command stays disabled until a search has listed rows.
    QVERIFY(!m_frame->Action(shell::kIdConcordance)->isEnabled());
    SearchByCommand(QStringLiteral("明月"));
    QVERIFY(m_frame->Action(shell::kIdConcordance)->isEnabled());
    m_frame->OnCommand(shell::kIdConcordance);
    auto* window = m_frame->findChild<shell::CConcordanceWindow*>();
    QVERIFY(window);
    QTRY_VERIFY(!window->Running());
    // One row but four lines: the concordance has a line for every hit, and the page holds 明月 four
    // times (HitCount at 610).
    QCOMPARE(window->LineCount(), 4);
    QVERIFY(window->Status()->text().contains(QStringLiteral("4")));
    for (int row = 0; row < 4; ++row) {
        // Lines are numbered 0 to 3 in order; column 1 holds the hit and column 3 the title.
        QCOMPARE(window->LineAt(row)->ordinal, static_cast<std::uint32_t>(row));
        QCOMPARE(window->Table()->model()->index(row, 1).data().toString(), QStringLiteral("明月"));
        QCOMPARE(window->Table()->model()->index(row, 3).data().toString(), QStringLiteral("詩経"));
    }
    // A double click on the third line opens the page at anchor 0002.
    QTableView* table = window->Table();
    const QRect cell = table->visualRect(table->model()->index(2, 0));
    // Positions and clicks need the window to be shown on screen.
    QVERIFY(QTest::qWaitForWindowExposed(window));
    // The view acts on a double click only after the press that starts it.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, cell.center());
    QTRY_VERIFY_WITH_TIMEOUT(
        m_frame->GetRightPane()->url().toString().endsWith(QStringLiteral("#0002")), 10000);
    QCOMPARE(Form()->PageDisplay().CurrentHit(), 2);
    QCOMPARE(Form()->PageDisplay().HitCount(), 4);
    // Sorting keeps every line.
    window->SortBy(engine::KwicSort::Left);
    QCOMPARE(window->LineCount(), 4);
    // Sorting by the left context also moves the sort box to its second entry.
    QCOMPARE(window->SortBox()->currentIndex(), 1);
}

void ConcordanceWindowTest::cancelStopsALongConcordance() {
    SearchByCommand(QStringLiteral("天"));
    // Chunks of a single page make the worker fill the window in many steps, leaving time to
    // cancel before all 250 rows are read.
    shell::ConcordanceRequest request;
    request.dataDir = m_corpus.toStdString();
    request.keyword = Form()->Keyword();
    request.rows = Form()->Rows();
    QCOMPARE(request.rows.size(), 250u);
    request.firstChunkPages = 1;
    request.chunkPages = 1;
    // The query is built the same way from the form's keyword and variant groups.
    const engine::KwicQuery query(request.keyword, true, Form()->Index().VariantGroups());
    auto* window = new shell::CConcordanceWindow(request, query, {}, m_frame.get());
    // filled is counted to show that a cancelled run still ends exactly once.
    QSignalSpy filled(window, &shell::CConcordanceWindow::filled);
    window->show();
    QTRY_VERIFY(window->LineCount() > 0);
    QVERIFY(window->Running());
    // Sorting stays disabled while the worker runs and comes back once it stops.
    QVERIFY(!window->SortBox()->isEnabled());
    QTest::mouseClick(window->CancelButton(), Qt::LeftButton);
    QTRY_COMPARE(filled.count(), 1);
    QVERIFY(!window->Running());
    // Fewer lines than rows shows that the cancel cut the run short.
    QVERIFY(window->LineCount() < 250);
    QVERIFY(window->Status()->text().startsWith(QStringLiteral("中止しました")));
    QVERIFY(window->SortBox()->isEnabled());
    // The window closes while nothing runs; a second one closes while its
    // worker runs: neither hangs nor crashes.
    window->close();
    auto* running = new shell::CConcordanceWindow(request, query, {}, m_frame.get());
    running->show();
    running->close();
    // Pending events run here, so a hang or crash from either close shows up inside this test.
    QCoreApplication::processEvents();
}

void ConcordanceWindowTest::exportsReadBackEqualToTheViews() {
    SearchByCommand(QStringLiteral("明月"));
    m_frame->OnCommand(shell::kIdConcordance);
    auto* window = m_frame->findChild<shell::CConcordanceWindow*>();
    QVERIFY(window);
    QTRY_VERIFY(!window->Running());
    // Sorted first, so the saved files must follow the view's order, not the search order.
    window->SortBy(engine::KwicSort::Right);
    const QAbstractItemModel* model = window->Table()->model();
    for (const QString& name : {QStringLiteral("lines.csv"), QStringLiteral("lines.tsv")}) {
        const QString path = m_root.filePath(name);
        QVERIFY(window->SaveLines(path));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const std::string text = file.readAll().toStdString();
        // The parser picks CSV or TSV from the file extension, the same way the save does.
        const auto lines = panel::ParseExport(text, panel::ExportFormatOf(path.toStdString()));
        // A header line plus the four concordance lines, hence row + 1 below.
        QCOMPARE(lines.size(), 5u);
        for (int row = 0; row < 4; ++row) {
            const auto& fields = lines[static_cast<std::size_t>(row) + 1];
            QCOMPARE(fields.size(), 9u);
            // Field 1 holds the title from column 3 and field 3 holds column 5; fields 6 to 8 copy
            // columns 0 to 2.
            QCOMPARE(QString::fromStdString(fields[1]), model->index(row, 3).data().toString());
            QCOMPARE(QString::fromStdString(fields[3]), model->index(row, 5).data().toString());
            for (int c = 0; c < 3; ++c) {
                QCOMPARE(QString::fromStdString(fields[6 + static_cast<std::size_t>(c)]),
                         model->index(row, c).data().toString());
            }
        }
    }
    // A folder that does not exist: said so, and the window keeps its lines.
    QVERIFY(!window->SaveLines(m_root.filePath(QStringLiteral("missing/lines.tsv"))));
    // The failed save is the only message of the test.
    QCOMPARE(m_messages.size(), std::size_t{1});
    QVERIFY(m_messages.front().text.startsWith(QStringLiteral("保存できませんでした。")));
    QCOMPARE(window->LineCount(), 4);

    // The result rows, each with its first hit.
    const QString rowsPath = m_root.filePath(QStringLiteral("rows.tsv"));
    QVERIFY(shell::SaveResults(*Form(), m_frame.get(), rowsPath, {}));
    QFile rows(rowsPath);
    QVERIFY(rows.open(QIODevice::ReadOnly));
    const auto fields = panel::ParseExport(rows.readAll().toStdString(), panel::ExportFormat::Tsv);
    // A header plus the one row that 明月 lists.
    QCOMPARE(fields.size(), 2u);
    QCOMPARE(fields[1][0], std::string("経部"));
    // Field 5 holds 4, the hit count of that page, and field 7 holds the hit itself.
    QCOMPARE(fields[1][5], std::string("4"));
    QCOMPARE(fields[1][7], std::string("明月"));
}

void ConcordanceWindowTest::citationNamesTheShownPageAndHit() {
    // There is nothing to cite until a page is shown.
    QVERIFY(!m_frame->Action(shell::kIdCopyCitation)->isEnabled());
    SearchByCommand(QStringLiteral("明月"));
    Form()->ResultList()->setCurrentItem(Form()->ResultList()->topLevelItem(0));
    // The page loads on its own time, so the command is polled until it is enabled.
    QTRY_VERIFY(m_frame->Action(shell::kIdCopyCitation)->isEnabled());
    m_frame->OnCommand(shell::kIdCopyCitation);
    // The page is shorter than 10 characters either side of any hit, so
    // every hit's context is the whole text (main text, then the note).
    const QString whole = QStringLiteral("経部・詩経・巻一・1頁「明月明月明月照高樓明月注」");
    QCOMPARE(QApplication::clipboard()->text(), whole);
    m_frame->OnCommand(shell::kIdNextHit);
    QCOMPARE(Form()->PageDisplay().CurrentHit(), 1);
    m_frame->OnCommand(shell::kIdCopyCitation);
    // Moving to the next hit gives the same text, because the context already spans the whole
    // page.
    QCOMPARE(QApplication::clipboard()->text(), whole);
    // A catalogue page: the names alone.
    QVERIFY(Form()->ShowCatalogPage(3, true, 1));
    m_frame->OnCommand(shell::kIdCopyCitation);
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("経部・詩経・巻一・1頁"));
}

void ConcordanceWindowTest::chartClickNarrowsTheScope() {
    QVERIFY(Form()->SelectTreeSlot(1));     // 経部
    SearchByCommand(QStringLiteral("之"));  // scope 経部: 詩経 twice, 書経 on all 250 pages
    // 252 rows: 250 pages of 書経 and 2 of 詩経.
    QCOMPARE(Form()->Rows().size(), 252u);
    m_frame->OnCommand(shell::kIdDistribution);
    auto* window = m_frame->findChild<shell::CDistributionWindow*>();
    QVERIFY(window);
    QVERIFY(QTest::qWaitForWindowExposed(window));
    shell::CDistributionChart* chart = window->Chart();
    // The first bar totals the category, and the other two give each title's pages.
    QCOMPARE(chart->Bars().size(), 3u);
    QCOMPARE(chart->Bars()[0].entry.category, std::string("経部"));
    QCOMPARE(chart->Bars()[0].entry.pages, 252);
    QCOMPARE(chart->Bars()[1].entry.title, std::string("書経"));
    QCOMPARE(chart->Bars()[2].entry.title, std::string("詩経"));
    QCOMPARE(window->Table()->item(2, 3)->text(), QStringLiteral("2"));
    // A click on the 詩経 bar narrows the scope to that entry and searches again, so the rows and
    // the chart both shrink to 2.
    QTest::mouseClick(chart, Qt::LeftButton, {}, chart->BarRect(2).center());
    QCOMPARE(Form()->Position().scopeEntry, 2);  // 詩経
    QCOMPARE(Form()->Rows().size(), 2u);
    QCOMPARE(chart->Bars().size(), 2u);  // the window shows the new search
    QCOMPARE(chart->Bars()[1].entry.pages, 2);
}

QTEST_MAIN(ConcordanceWindowTest)
#include "concordance_window_test.moc"
