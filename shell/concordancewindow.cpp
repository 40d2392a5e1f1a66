/*
 * Builds a keyword-in-context concordance on a worker thread and shows it in a table that grows as
 * chunks arrive. The constructor sorts the record indices of the request rows into an
 * engine::ConcordanceRun, then calls Start. The worker opens its own CFileList, steps the run a
 * chunk at a time and posts each chunk to the GUI thread, where OnChunk appends it to
 * KwicTableModel. m_mutex, m_wake and m_inFlight limit unhandled chunks to kMaxChunksInFlight, and
 * m_stop, set by Cancel or the destructor, ends the loop. Sorting and saving are refused while
 * m_running is set. OpenConcordance builds the request from a left form and makes a double-click
 * open the hit's page.
 */
#include "shell/concordancewindow.h"

#include <QAbstractTableModel>
#include <QComboBox>
#include <QFont>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>
#include <unordered_map>
#include <utility>

#include "pages/filelist.h"
#include "panel/kwicdelegate.h"
#include "panel/leftform.h"
#include "shell/resultexport.h"

namespace shell {

namespace {

// Once this many chunks are posted but not yet taken by OnChunk, the worker waits before posting
// another.
constexpr int kMaxChunksInFlight = 2;
// The base name passed to CFileList::Load on the worker thread.
constexpr char kIndexBaseName[] = "Index";

// Treats each char32_t as one UCS-4 code point.
QString ToQString(std::u32string_view text) {
    return QString::fromUcs4(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

// The lines as a table: 左文脈, 検索語, 右文脈, 書名, 巻, 頁. Texts are made
// only for the rows the view asks for.
class KwicTableModel : public QAbstractTableModel {
  public:
    // kColumnCount, the last enumerator, equals 6. It serves both as the column count and as the
    // header bound.
    enum Column { kLeft, kHit, kRight, kTitle, kVolume, kPage, kColumnCount };

    // m_rows is a reference, so the rows must outlive the model; here they are the owning window's
    // m_request.rows. If a record index appears twice, emplace keeps the first row.
    explicit KwicTableModel(const std::vector<panel::SearchNodeTag>& rows, QObject* parent)
        : QAbstractTableModel(parent), m_rows(rows) {
        for (std::size_t i = 0; i < rows.size(); ++i)
            m_rowOfRecord.emplace(static_cast<std::uint32_t>(rows[i].recordIndex), i);
    }

    int rowCount(const QModelIndex& parent) const override {
        // The table is flat: valid parents have no rows.
        return parent.isValid() ? 0 : static_cast<int>(m_lines.size());
    }
    int columnCount(const QModelIndex& parent) const override {
        return parent.isValid() ? 0 : kColumnCount;
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
        static const char* const kNames[] = {"左文脈", "検索語", "右文脈", "書名", "巻", "頁"};
        // Sections outside 0 to 5 give an empty variant.
        return section >= 0 && section < kColumnCount ? QString::fromUtf8(kNames[section])
                                                      : QVariant();
    }

    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || index.row() >= static_cast<int>(m_lines.size())) return {};
        const engine::KwicLine& line = m_lines[static_cast<std::size_t>(index.row())];
        const int column = index.column();
        if (role == Qt::TextAlignmentRole) {
            // The left context and the page are right-aligned, so the left context meets the hit
            // column.
            if (column == kLeft || column == kPage)
                return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
            if (column == kHit) return QVariant::fromValue(Qt::AlignCenter);
            return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
        }
        if (role == Qt::ForegroundRole && column == kHit) return QColor(0xC0, 0x00, 0x00);
        if (role == Qt::FontRole && column == kHit) {
            QFont bold;
            bold.setBold(true);
            return bold;
        }
        // The left context is painted by the delegate, right-aligned and cut
        // at its start, so that the characters next to the hit stay in view.
        if (role == panel::kKwicLeftRole) return ToQString(line.left);
        if (role == panel::kKwicHitRole && column == kLeft) return QString();
        if (role != Qt::DisplayRole) return {};
        // Title, volume and page come from the request row with the line's record index. An
        // unknown record gives empty cells.
        const panel::SearchNodeTag* row = RowOf(line.record);
        switch (column) {
            case kLeft:
                return ToQString(line.left);
            case kHit:
                return ToQString(line.hit);
            case kRight:
                return ToQString(line.right);
            case kTitle:
                return row ? QString::fromUtf8(row->title) : QString();
            case kVolume:
                return row ? QString::fromUtf8(row->volume) : QString();
            case kPage:
                return row ? row->page : QVariant();
            default:
                return {};
        }
    }

    // Moves the elements out of the caller's vector. The early return avoids beginInsertRows with
    // last below first; for example, 30 lines added to 100 rows insert rows 100 to 129.
    void Append(std::vector<engine::KwicLine>& lines) {
        if (lines.empty()) return;
        const int first = static_cast<int>(m_lines.size());
        beginInsertRows({}, first, first + static_cast<int>(lines.size()) - 1);
        m_lines.insert(m_lines.end(), std::make_move_iterator(lines.begin()),
                       std::make_move_iterator(lines.end()));
        endInsertRows();
    }

    // Sorting can move every row, so the whole model is reset rather than reporting single moves.
    void Sort(engine::KwicSort sort) {
        beginResetModel();
        engine::SortKwicLines(m_lines, sort);
        endResetModel();
    }

    const std::vector<engine::KwicLine>& Lines() const { return m_lines; }

  private:
    const panel::SearchNodeTag* RowOf(std::uint32_t record) const {
        const auto it = m_rowOfRecord.find(record);
        return it == m_rowOfRecord.end() ? nullptr : &m_rows[it->second];
    }

    const std::vector<panel::SearchNodeTag>& m_rows;
    std::unordered_map<std::uint32_t, std::size_t> m_rowOfRecord;
    std::vector<engine::KwicLine> m_lines;
};

CConcordanceWindow::CConcordanceWindow(ConcordanceRequest request, const engine::KwicQuery& query,
                                       OpenHit open, QWidget* parent)
    : QWidget(parent, Qt::Window), m_request(std::move(request)), m_open(std::move(open)) {
    setObjectName(QStringLiteral("CConcordanceWindow"));
    // Closing deletes the window, which runs the destructor and joins the worker.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("用例一覧：") +
                   QString::fromStdU16String(m_request.keyword).replace(QChar(0x3000), QChar(' ')));
    // screen() can be null. The fallback is the same 900 by 560 that the window asks for.
    const QSize room = screen() ? screen()->availableSize() : QSize(900, 560);
    resize(std::min(900, room.width()), std::min(560, room.height()));

    // The model refers to m_request.rows, so the request must already be moved into the member.
    m_model = new KwicTableModel(m_request.rows, this);
    m_table = new QTableView(this);
    m_table->setModel(m_model);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setWordWrap(false);
    m_table->verticalHeader()->setVisible(false);
    m_table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Fixed row heights keep the view from measuring each row as the table grows.
    m_table->verticalHeader()->setDefaultSectionSize(m_table->fontMetrics().height() + 6);
    m_table->horizontalHeader()->setStretchLastSection(false);
    // Column widths are measured in the advance of one CJK character: 13, 4, 13, 8, 5 and 3 of
    // these.
    const int em = m_table->fontMetrics().horizontalAdvance(QChar(0x4E00));
    const int widths[] = {em * 13, em * 4, em * 13, em * 8, em * 5, em * 3};
    for (int c = 0; c < KwicTableModel::kColumnCount; ++c) m_table->setColumnWidth(c, widths[c]);
    m_table->setItemDelegateForColumn(KwicTableModel::kLeft,
                                      new panel::KwicDelegate(panel::KwicPart::Left, m_table));
    connect(m_table, &QTableView::doubleClicked, this,
            [this](const QModelIndex& index) { OpenRow(index.row()); });

    m_sort = new QComboBox(this);
    // The activated index is cast straight to engine::KwicSort, so the items follow that enum's
    // order.
    m_sort->addItems(
        {QStringLiteral("出現順"), QStringLiteral("左文脈順"), QStringLiteral("右文脈順")});
    // The combo stays disabled until the last chunk arrives.
    m_sort->setEnabled(false);
    connect(m_sort, &QComboBox::activated, this,
            [this](int which) { SortBy(static_cast<engine::KwicSort>(which)); });
    m_progress = new QProgressBar(this);
    m_cancel = new QPushButton(QStringLiteral("中止"), this);
    connect(m_cancel, &QPushButton::clicked, this, &CConcordanceWindow::Cancel);
    m_status = new QLabel(this);
    m_save = new QPushButton(QStringLiteral("保存…"), this);
    m_save->setEnabled(false);
    connect(m_save, &QPushButton::clicked, this, [this] { SaveLines({}); });

    auto* bar = new QHBoxLayout;
    bar->addWidget(new QLabel(QStringLiteral("並べ替え"), this));
    bar->addWidget(m_sort);
    bar->addWidget(m_status, 1);
    bar->addWidget(m_progress);
    bar->addWidget(m_cancel);
    bar->addWidget(m_save);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addWidget(m_table, 1);

    // Record indices are narrowed to 32 bits, the same as the model's lookup keys, and sorted
    // before the run is built.
    std::vector<std::uint32_t> records;
    records.reserve(m_request.rows.size());
    for (const panel::SearchNodeTag& row : m_request.rows)
        records.push_back(static_cast<std::uint32_t>(row.recordIndex));
    std::sort(records.begin(), records.end());
    m_run = std::make_unique<engine::ConcordanceRun>(std::move(records), query, m_request.textLayer,
                                                     engine::kDefaultKwicWidth);
    // Start comes last because it uses the widgets and m_run, and its worker posts to OnChunk.
    Start();
}

// The worker uses m_run, m_request and the mutex, so it is stopped and joined before they are
// destroyed.
CConcordanceWindow::~CConcordanceWindow() { StopWorker(); }

void CConcordanceWindow::Start() {
    const std::size_t pages = m_run->PageCount();
    m_progress->setRange(0, static_cast<int>(pages));
    m_progress->setValue(0);
    // With no pages no worker starts. filled is queued, so a caller that connects after the
    // constructor returns still receives it.
    if (pages == 0) {
        m_status->setText(QStringLiteral("該当する箇所はありません。"));
        m_progress->hide();
        m_cancel->hide();
        QMetaObject::invokeMethod(this, &CConcordanceWindow::filled, Qt::QueuedConnection);
        return;
    }
    m_running = true;
    m_status->setText(QStringLiteral("読み込み中…"));
    m_worker = std::thread([this] {
        // If Load fails, opened is false and the loop never runs.
        pages::CFileList store;
        const bool opened = store.Load(m_request.dataDir, kIndexBaseName);
        bool more = opened;
        // The first step uses firstChunkPages and later steps use chunkPages. Either one set to 0
        // becomes 1.
        std::size_t step = std::max<std::size_t>(1, m_request.firstChunkPages);
        while (more && !m_stop.load(std::memory_order_relaxed)) {
            auto chunk = std::make_shared<std::vector<engine::KwicLine>>();
            more = m_run->Step(store, step, *chunk);
            step = std::max<std::size_t>(1, m_request.chunkPages);
            const std::size_t done = m_run->PagesDone();
            {
                std::unique_lock lock(m_mutex);
                // A stop also ends the wait. The chunk already read is still counted and posted,
                // and only then does the loop exit.
                m_wake.wait(lock, [this] {
                    return m_inFlight < kMaxChunksInFlight ||
                           m_stop.load(std::memory_order_relaxed);
                });
                ++m_inFlight;
            }
            // The chunk's shared_ptr is captured by value. The lambda runs on the window's thread.
            QMetaObject::invokeMethod(
                this, [this, chunk, done, more] { OnChunk(chunk, done, !more); },
                Qt::QueuedConnection);
        }
        // A final empty chunk marked last goes out when loading failed or a stop left pages
        // unread; otherwise the loop's last post already carried last. The count is raised without
        // waiting, because OnChunk lowers it for every post.
        if (!opened || more) {
            {
                const std::lock_guard lock(m_mutex);
                ++m_inFlight;
            }
            QMetaObject::invokeMethod(
                this,
                [this, opened] {
                    OnChunk(std::make_shared<std::vector<engine::KwicLine>>(),
                            opened ? m_run->PagesDone() : 0, true);
                },
                Qt::QueuedConnection);
        }
    });
}

void CConcordanceWindow::OnChunk(std::shared_ptr<std::vector<engine::KwicLine>> chunk,
                                 std::size_t pagesDone, bool last) {
    {
        // The count is lowered and the worker woken before the m_running check, so late posts
        // still release their slot.
        const std::lock_guard lock(m_mutex);
        --m_inFlight;
    }
    m_wake.notify_all();
    if (!m_running) return;
    // Append empties the chunk.
    m_model->Append(*chunk);
    m_progress->setValue(static_cast<int>(pagesDone));
    const QString count = QString::number(m_model->rowCount({}));
    if (!last) {
        m_status->setText(QStringLiteral("%1 箇所（読み込み中）").arg(count));
        return;
    }
    m_running = false;
    // The worker has made its last post, so the join only waits for the thread to exit.
    if (m_worker.joinable()) m_worker.join();
    m_cancel->setEnabled(false);
    m_sort->setEnabled(true);
    m_save->setEnabled(m_model->rowCount({}) > 0);
    // Only a run that reached PageCount counts as complete. A cancel or a failed load reports the
    // lines gathered so far.
    const bool complete = pagesDone == m_run->PageCount();
    m_status->setText(complete ? QStringLiteral("全部で %1 箇所").arg(count)
                               : QStringLiteral("中止しました（%1 箇所まで）").arg(count));
    emit filled();
}

void CConcordanceWindow::Cancel() {
    if (!m_running) return;
    {
        const std::lock_guard lock(m_mutex);
        // m_stop is set under the mutex, so the waiting worker cannot check its predicate and then
        // miss the wake.
        m_stop.store(true, std::memory_order_relaxed);
    }
    m_wake.notify_all();
}

void CConcordanceWindow::StopWorker() {
    {
        const std::lock_guard lock(m_mutex);
        m_stop.store(true, std::memory_order_relaxed);
    }
    m_wake.notify_all();
    // After the join m_worker is no longer joinable, so a later call skips the join.
    if (m_worker.joinable()) m_worker.join();
}

int CConcordanceWindow::LineCount() const { return m_model->rowCount({}); }

const engine::KwicLine* CConcordanceWindow::LineAt(int row) const {
    const auto& lines = m_model->Lines();
    // Rows out of range give nullptr.
    return row >= 0 && row < static_cast<int>(lines.size()) ? &lines[static_cast<std::size_t>(row)]
                                                            : nullptr;
}

void CConcordanceWindow::SortBy(engine::KwicSort sort) {
    // This is refused while chunks are still arriving, so appends never land in a sorted table.
    if (m_running) return;
    m_model->Sort(sort);
    // Keeps the combo matching when SortBy is called from elsewhere.
    m_sort->setCurrentIndex(static_cast<int>(sort));
}

bool CConcordanceWindow::SaveLines(const QString& path) {
    // Returns false while the run is active.
    if (m_running) return false;
    return SaveExport(this, ConcordanceExportRows(m_model->Lines(), m_request.rows), path,
                      m_request.notify);
}

void CConcordanceWindow::OpenRow(int row) {
    const engine::KwicLine* line = LineAt(row);
    // Nothing happens for an invalid row or a missing callback.
    if (line && m_open) m_open(line->record, static_cast<int>(line->ordinal));
}

CConcordanceWindow* OpenConcordance(panel::CLeftForm& form, const std::string& dataDir,
                                    QWidget* parent, std::function<void()> afterOpen,
                                    std::function<void(const QString&)> notify) {
    ConcordanceRequest request;
    request.notify = std::move(notify);
    request.dataDir = dataDir;
    request.keyword = form.Keyword();
    request.textLayer = form.TextLayer();
    request.variants = form.Variants();
    request.rows = form.Rows();
    // The query combines the keyword, the variants flag and the variant groups of the form's
    // index.
    const engine::KwicQuery query(request.keyword, request.variants, form.Index().VariantGroups());
    // These are copied before the request is moved into the window, for use in the callback.
    const std::u16string keyword = request.keyword;
    const int layer = request.textLayer;
    const bool variants = request.variants;
    // The callback holds a raw pointer to the form, so the form must outlive the window's
    // double-clicks.
    panel::CLeftForm* target = &form;
    auto* window = new CConcordanceWindow(
        std::move(request), query,
        [target, keyword, layer, variants, afterOpen](std::uint32_t record, int ordinal) {
            panel::CPageDisplay& display = target->PageDisplay();
            // GoToHit runs only when the page was shown and the ordinal is above 0. afterOpen runs
            // either way.
            if (display.ShowResultPage(record, keyword, layer, variants) && ordinal > 0)
                display.GoToHit(ordinal);
            if (afterOpen) afterOpen();
        },
        parent);
    window->show();
    return window;
}

}  // namespace shell
