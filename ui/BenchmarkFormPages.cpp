// The main window's result pages: the results list and its tool bar, the validation,
// progress, scores and environment tabs, the summary and the graphs button.
#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <string_view>

#include "platform/Clock.h"
#include "platform/Files.h"
#include "results/DelimitedText.h"
#include "ui/BenchmarkForm.h"
#include "ui/ComparisonPage.h"
#include "ui/ColumnChoiceMenu.h"
#include "ui/FormWidgets.h"
#include "ui/GraphsForm.h"
#include "ui/MemoryMeasureSelector.h"
#include "ui/RenameMMForm.h"

// The five tab pages, in their designed order.
QTabWidget* TfBenchmark::CreateResultPages(QWidget* parent) {
  PageControl1 = new QTabWidget(parent);
  TabSheetResults = new QWidget(PageControl1);
  {
    auto* page = new QVBoxLayout(TabSheetResults);
    page->setContentsMargins(2, 2, 2, 2);
    page->setSpacing(2);
    ToolBarResults = new QToolBar(TabSheetResults);
    ToolBarResults->setIconSize(QSize(16, 16));
    ToolButtonCopyResults = NewToolButton(ToolBarResults, QStringLiteral("Copy to Clipboard"),
                                          QStyle::SP_FileDialogDetailedView, "edit-copy");
    bRenameMM = NewToolButton(ToolBarResults, QStringLiteral("Rename MM"), QStyle::SP_FileDialogContentsView,
                              "edit-rename");
    ToolButton1 = NewToolButton(ToolBarResults, QStringLiteral("Delete results for MM"), QStyle::SP_TrashIcon,
                                "edit-delete");
    ToolButtonDeleteResults = NewToolButton(ToolBarResults, QStringLiteral("Delete All Results"),
                                            QStyle::SP_DialogDiscardButton, "edit-clear");
    page->addWidget(ToolBarResults);
    ListViewResults = new QTreeWidget(TabSheetResults);
    ListViewResults->setRootIsDecorated(false);
    ListViewResults->setUniformRowHeights(true);
    ListViewResults->setSelectionMode(QAbstractItemView::SingleSelection);
    ListViewResults->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListViewResults->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // A click on a header sorts by that column; until then the rows stand in file order.
    ListViewResults->header()->setSortIndicator(-1, Qt::AscendingOrder);
    // Enabling sorting sorts at once by the column the indicator names, so the indicator has to be
    // cleared before this line and not after it.
    ListViewResults->setSortingEnabled(true);
    ListViewResults->setContextMenuPolicy(Qt::CustomContextMenu);
    ListViewResults->header()->setStretchLastSection(false);
    QStringList captions;
    for (const TResultColumn& column : ResultColumns) captions << QString::fromLatin1(column.Caption);
    ListViewResults->setHeaderLabels(captions);
    // The index is the column number throughout: captions, alignment, visibility and the texts set
    // in AddResultsItem all follow the order of ResultColumns.
    for (int i = 0; i < ResultColumnCount; ++i) {
      if (ResultColumns[i].RightAligned)
        ListViewResults->headerItem()->setTextAlignment(i, Qt::AlignRight | Qt::AlignVCenter);
      // The further figures' captions are longer than their numbers: each column shows
      // its caption whole, also when shown later (the first ones are sized by
      // ReloadResults).
      ListViewResults->setColumnWidth(
          i, std::max(ListViewResults->columnWidth(i), ListViewResults->header()->sectionSizeHint(i)));
      ListViewResults->setColumnHidden(i, !ResultColumns[i].Visible);
    }
    // The benchmark and the manager name every row; the session flag is never shown.
    ResultColumnsMenu = new TColumnChoiceMenu(ListViewResults, {0, 1, 5});
    page->addWidget(ListViewResults);
  }
  PageControl1->addTab(TabSheetResults, QStringLiteral("Benchmark Results"));
  // The memo is itself the tab page, so both names point to one widget: one is used to switch
  // tabs, the other to write text. The Progress and Environment pages are built the same way.
  TabSheetValidation = MemoValidation = NewMemo(PageControl1, false);
  PageControl1->addTab(TabSheetValidation, QStringLiteral("Validation Results"));
  TabSheetProgress = mResults = NewMemo(PageControl1, true);
  PageControl1->addTab(TabSheetProgress, QStringLiteral("Progress"));
  TabSheetScores = new QWidget(PageControl1);
  {
    auto* page = new QVBoxLayout(TabSheetScores);
    page->setContentsMargins(2, 2, 2, 2);
    page->setSpacing(2);
    auto* bar = new QHBoxLayout;
    lMemoryMeasure = new QLabel(QStringLiteral("Memory measure:"), TabSheetScores);
    cbMemoryMeasure = NewMemoryMeasureSelector(TabSheetScores);
    bar->addWidget(lMemoryMeasure);
    bar->addWidget(cbMemoryMeasure);
    bar->addStretch(1);
    page->addLayout(bar);
    MemoScores = NewMemo(TabSheetScores, true);
    page->addWidget(MemoScores);
  }
  PageControl1->addTab(TabSheetScores, QStringLiteral("Scores"));
  Comparison = new TComparisonPage(PageControl1);
  PageControl1->addTab(Comparison, QStringLiteral("Comparison"));
  TabSheetEnvironment = MemoCPU = NewMemo(PageControl1, true);
  PageControl1->addTab(TabSheetEnvironment, QStringLiteral("Environment"));

  // The menu's one entry acts on the selected row, so ConnectResultPages enables or disables it
  // each time the menu opens.
  PopupMenuResults = new QMenu(this);
  PopupMemoryOverTime = PopupMenuResults->addAction(QStringLiteral("Memory over time"));
  return PageControl1;
}

void TfBenchmark::ConnectResultPages() {
  OnCommand(ToolButtonCopyResults, &QToolButton::clicked, &TfBenchmark::ToolButtonCopyResultsClick);
  OnCommand(bRenameMM, &QToolButton::clicked, &TfBenchmark::bRenameMMClick);
  OnCommand(ToolButton1, &QToolButton::clicked, &TfBenchmark::ToolButton1Click);
  OnCommand(ToolButtonDeleteResults, &QToolButton::clicked, &TfBenchmark::ToolButtonDeleteResultsClick);
  OnCommand(cbMemoryMeasure, &QComboBox::activated, &TfBenchmark::MemoryMeasureChange);
  OnCommand(PopupMemoryOverTime, &QAction::triggered, &TfBenchmark::PopupMemoryOverTimeClick);
  connect(ListViewResults, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    // The click may fall on an empty part of the list, so the selection decides, not the position.
    // With no row selected the menu still opens, with its entry disabled.
    PopupMemoryOverTime->setEnabled(SelectedResultRow() >= 0);
    PopupMenuResults->popup(ListViewResults->viewport()->mapToGlobal(at));
  });
  // From here on the list follows Results through ShowResultsChange. The methods below that
  // rename, delete or reload change only Results and do not touch the items, so this must be set
  // before the first reload.
  Results.SetObserver([this](TResultsChange change) { ShowResultsChange(change); });
}

// ---- The results list and its tool buttons ----

namespace {

// Must be changed together with the order of ResultColumns: the tooltip, the sorting and the
// shortened display of the time all depend on it.
constexpr int TimeRanColumn = 2;  // "Time Ran" in ResultColumns

// A results row that sorts numbers as numbers and times as stored; it keeps the
// position of its row in the results list, whatever order a click on a header gave
// the items.
class TResultsItem : public QTreeWidgetItem {
 public:
  // The base constructor puts the item into the list at once. The item keeps a reference to the
  // results, not a copy, so the results must outlive it.
  TResultsItem(QTreeWidget* list, const TResultsList& results, int row) : QTreeWidgetItem(list), results_(results) {
    setData(0, Qt::UserRole, row);
  }
  // The qualified call goes straight to the base class, past the override below, which itself
  // needs Row() to find the stored time.
  int Row() const { return QTreeWidgetItem::data(0, Qt::UserRole).toInt(); }
  // The time as the results file and the copy hold it.
  const std::string& StoredTimeRan() const {
    static const std::string none;
    // After rows were deleted from the results, an old item may still be asked for its time before
    // the list is rebuilt: the item of row 9 when only 4 rows are left. It then gives the empty
    // text, which is static because the method returns a reference.
    return Row() < results_.ResultCount() ? results_.Row(Row()).TimeRan : none;
  }
  // The time column's tooltip is the stored time, milliseconds and all.
  QVariant data(int column, int role) const override {
    if (column == TimeRanColumn && role == Qt::ToolTipRole) return QString::fromStdString(StoredTimeRan());
    return QTreeWidgetItem::data(column, role);
  }
  // The tree calls this for whichever column it is sorted by. An item outside a tree has no sort
  // column and compares by column 0.
  bool operator<(const QTreeWidgetItem& other) const override {
    const int column = treeWidget() != nullptr ? treeWidget()->sortColumn() : 0;
    // The stored "yyyyMMdd HH:mm:ss.zzz" sorts in time; the text shown may not.
    if (column == TimeRanColumn) return StoredTimeRan() < static_cast<const TResultsItem&>(other).StoredTimeRan();
    bool numbers = false, otherNumber = false;
    // Both texts must read as numbers in full for a numeric comparison: 9 then comes before 10,
    // whereas as text 10 would come first. If either one does not, both are compared as text in
    // the order of the locale.
    const double a = text(column).toDouble(&numbers), b = other.text(column).toDouble(&otherNumber);
    if (numbers && otherNumber) return a < b;
    return text(column).localeAwareCompare(other.text(column)) < 0;
  }

 private:
  const TResultsList& results_;
};

// Lets qHashMulti hash the characters without copying them. The view is valid only as long as the
// text behind it.
QByteArrayView View(std::string_view text) { return {text.data(), static_cast<qsizetype>(text.size())}; }

}  // namespace

void TfBenchmark::AddResultsItem(int row) {
  // The item is addressed by pointer from here on, since in a sorted list it may move as soon as
  // the text of the sort column is set.
  auto* item = new TResultsItem(ListViewResults, Results, row);
  for (int column = 0; column < ResultColumnCount; ++column) {
    if (column != TimeRanColumn) item->setText(column, Q(Results.Text(row, column)));
    if (ResultColumns[column].RightAligned) item->setTextAlignment(column, Qt::AlignRight | Qt::AlignVCenter);
  }
  // The time column was left out of the loop because its text depends on the rows already shown,
  // and may change one of them.
  ShowTimeRan(item, row);
}

// The time ran in the locale, to the second: the benchmark and the manager tell the
// other rows apart. Rows of one benchmark and manager within the same second show
// their milliseconds.
void TfBenchmark::ShowTimeRan(QTreeWidgetItem* item, int row) {
  const BenchmarkResult& result = Results.Row(row);
  // The first 17 characters are the date and the time to the second: 20240131 12:34:56.789 gives
  // 20240131 12:34:56. Only the hash is kept as the key, so two different rows with equal hashes
  // would merely both show their milliseconds.
  const std::size_t second = qHashMulti(0, View(result.Benchmark), View(result.MemoryManager),
                                        View(std::string_view(result.TimeRan).substr(0, 17)));
  const auto shown = timeRanSeconds_.constFind(second);
  // An entry has three states: absent means no row of this second yet, an item means a single row
  // shown without milliseconds, and null means several rows that all show them.
  if (shown == timeRanSeconds_.cend()) {
    timeRanSeconds_.insert(second, item);
    item->setText(TimeRanColumn, timeRanDisplay_(result.TimeRan));
    return;
  }
  // The second row of the same second comes here: it gives the first one its milliseconds as well,
  // then leaves null behind, so that a third row changes only itself.
  if (QTreeWidgetItem* first = shown.value(); first != nullptr) {
    first->setText(TimeRanColumn, timeRanDisplay_(static_cast<TResultsItem*>(first)->StoredTimeRan(), true));
    timeRanSeconds_.insert(second, nullptr);
  }
  item->setText(TimeRanColumn, timeRanDisplay_(result.TimeRan, true));
}

// An appended row costs one new item, and its time is added to ListNs as part of the run's own
// bookkeeping. For any other change the row numbers kept in the items may no longer fit, so the
// whole list is built again.
void TfBenchmark::ShowResultsChange(TResultsChange change) {
  if (change == TResultsChange::RowAppended) {
    const std::int64_t start = QueryPerformanceCounter();
    AddResultsItem(ResultCount() - 1);
    runStages_.ListNs += QueryPerformanceCounter() - start;
    return;
  }
  // The map points to items that the clear below deletes, so it has to be emptied before rows are
  // added again; ShowTimeRan would otherwise write to a deleted item.
  timeRanSeconds_.clear();
  // Made anew with the default locale of this moment, which then holds for all rows added until
  // the next rebuild.
  timeRanDisplay_ = TTimeRanDisplay(QLocale());
  ListViewResults->clear();
  for (int row = 0; row < ResultCount(); ++row) AddResultsItem(row);
}

// Gives the position in Results, not the place in the list, so it stays right after a sort by a
// header. It is -1 when nothing is selected, which callers must test before they ask for the row.
int TfBenchmark::SelectedResultRow() const {
  const QList<QTreeWidgetItem*> selected = ListViewResults->selectedItems();
  return selected.isEmpty() ? -1 : static_cast<const TResultsItem*>(selected.first())->Row();
}

void TfBenchmark::ReloadResults() {
  Results.ReloadResults();
  // Lines that could not be read do not stop the reload: the warning goes to the window and to the
  // echo, and the rows that were read are shown.
  if (const std::string warning = Results.UnreadLinesWarning(); !warning.empty()) {
    RunTimeEdit->setText(Q(warning));
    EchoLine(warning);
  }
  if (ResultCount() > 0) ListViewResults->setCurrentItem(ListViewResults->topLevelItem(0));
  // Only the first four columns follow their contents. Columns 4 and 6 get a fixed width, and 5
  // between them is the session flag, which stays hidden.
  for (int column = 0; column < 4; ++column) ListViewResults->resizeColumnToContents(column);
  ListViewResults->setColumnWidth(4, PeakColumnWidth);
  ListViewResults->setColumnWidth(6, PeakColumnWidth);
  ShowScores();
}

void TfBenchmark::ToolButtonCopyResultsClick() { QGuiApplication::clipboard()->setText(Q(Results.CopyResultsText())); }

void TfBenchmark::bRenameMMClick() {
  const int row = SelectedResultRow();
  if (row < 0) return;
  // A copy, not a reference: the rename changes the very rows that hold this name, and the dialog
  // runs an event loop before that.
  const std::string oldName = Results.Row(row).MemoryManager;
  TfRenameMM dialog(this);
  dialog.eMMName->setText(Q(oldName));
  if (dialog.exec() != QDialog::Accepted) return;
  // The name belongs to the manager, not to the selected row, which only serves to pick it. The
  // scores are built per manager, so they are computed again.
  Results.RenameMM(oldName, dialog.eMMName->text().toStdString());
  ShowScores();
}

void TfBenchmark::ToolButton1Click() {
  const int row = SelectedResultRow();
  if (row < 0) return;
  Results.DeleteResultsForMM(Results.Row(row).MemoryManager);
  ShowScores();
}

void TfBenchmark::PopupMemoryOverTimeClick() {
  const int row = SelectedResultRow();
  if (row < 0) return;
  const BenchmarkResult& result = Results.Row(row);
  // The benchmark and the manager alone may name several runs; the stored time, with its
  // milliseconds, tells them apart.
  Graphs->ShowTimeline(result.Benchmark, result.MemoryManager, result.TimeRan);
}

void TfBenchmark::ToolButtonDeleteResultsClick() {
  Results.DeleteAllResults();
  ShowScores();
}

// ---- Scores and the summary ----

void TfBenchmark::ShowScores() {
  // The comparison table at the end is built from the same score model that this call works on, so
  // it has to come after it.
  const TTextLines lines = ScoresTextOfFile(Graphs->ScoreModel, ResultsFile());
  QStringList text;
  for (const std::string& line : lines) text << Q(line);
  // Repainting is held back while the text is replaced, so the page changes in one step without
  // flicker.
  MemoScores->setUpdatesEnabled(false);
  MemoScores->setPlainText(text.join(u'\n'));
  MemoScores->setUpdatesEnabled(true);
  Comparison->Show(BuildComparisonTable(Graphs->ScoreModel));
}

void TfBenchmark::btnCopySummaryClick() {
  // With no results file, or below with no manager in it, the method returns early and the
  // clipboard keeps what it held.
  if (!FileExists(ResultsFile())) return;
  Graphs->ScoreModel.LoadResultsFile(ResultsFile());
  if (Graphs->ScoreModel.MMNames.empty()) return;
  TTextLines lines;
  AddSummaryText(Graphs->ScoreModel, lines);
  QGuiApplication::clipboard()->setText(Q(JoinTextLines(lines)));
}

// The graphs window is shown without being modal.
void TfBenchmark::bGraphClick() {
  // Data and chart are made ready before the window appears, so it does not open with an older
  // chart. If it is already open, raise and activateWindow bring it to the front.
  Graphs->ScoreModel.LoadResultsFile(ResultsFile());
  Graphs->BuildChart();
  Graphs->show();
  Graphs->raise();
  Graphs->activateWindow();
}

// One measure for the Scores tab, the summaries and the graphs window.
void TfBenchmark::MemoryMeasureChange() {
  // The model is changed first because the scores and the chart are computed from it. The selector
  // in the graphs window is then set to match, so both windows show the same choice.
  Graphs->ScoreModel.MemoryMeasure = SelectedMemoryMeasure(cbMemoryMeasure);
  ShowMemoryMeasure(Graphs->cbMemoryMeasure, Graphs->ScoreModel.MemoryMeasure);
  ShowScores();
  // A hidden window needs no new chart now, since bGraphClick builds one each time it opens the
  // window.
  if (Graphs->isVisible()) Graphs->BuildChart();
}

// The scores are taken from the text on the Scores page and not computed again, so ShowScores must
// have run after the last result for the file to include it. The call at the end needs its leading
// colons: without them the name would find this method and not the free function.
void TfBenchmark::WriteSummaryFile() {
  TTextLines scoresText;
  const QString text = MemoScores->toPlainText();
  // Splitting an empty text gives one empty line, not none, so without this test an empty page
  // would pass on a blank line as scores.
  if (!text.isEmpty())
    for (const QString& line : text.split(u'\n')) scoresText.push_back(line.toStdString());
  ::WriteSummaryFile(scoresText, Graphs->ScoreModel.MemoryMeasure, settings_, files_.SummaryFile);
}
