/*
 * Shows a comparison table as a sortable grid with a group filter. Show stores the table, rebuilds
 * the group list and the note, and calls Fill; choosing a group calls Fill again, which rebuilds
 * the rows from table_. Each row carries hidden data for TComparisonItem to sort by: a summary
 * flag and the relative figures as numbers. Copying reads the grid and so follows its filter and
 * sorting, while the CSV is made from table_ whatever the grid shows.
 */
#include "ui/ComparisonPage.h"

#include <QClipboard>
#include <QComboBox>
#include <QFileDialog>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "platform/Files.h"
#include "results/DelimitedText.h"
#include "results/ManagerColours.h"
#include "ui/FormWidgets.h"
#include "ui/QuillbarApplication.h"

namespace {

const QString AllGroups = QStringLiteral("All groups");
constexpr int SummaryRole = Qt::UserRole;
constexpr int RelativeRole = Qt::UserRole + 1;

// Sorts the relative figures as numbers, a missing one last; the score rows stay on
// top whichever way the column is sorted.
class TComparisonItem : public QTreeWidgetItem {
 public:
  using QTreeWidgetItem::QTreeWidgetItem;
  bool operator<(const QTreeWidgetItem& other) const override {
    const bool summary = data(0, SummaryRole).toBool(), otherSummary = other.data(0, SummaryRole).toBool();
    const QTreeWidget* grid = treeWidget();
    const bool ascending = grid == nullptr || grid->header()->sortIndicatorOrder() == Qt::AscendingOrder;
    // For a descending sort Qt asks with the sides swapped, so the greatest row comes first. A
    // score row therefore has to be the smaller one when ascending and the greater one when
    // descending to stay on top both times.
    if (summary != otherSummary) return ascending ? summary : otherSummary;
    const int column = grid != nullptr ? grid->sortColumn() : 0;
    // Columns 0 and 1 hold the name and the group and compare as text in the locale's order; the
    // columns from 2 on hold figures.
    if (column < 2) return text(column).localeAwareCompare(other.text(column)) < 0;
    const QVariant a = data(column, RelativeRole), b = other.data(column, RelativeRole);
    if (!a.isValid() || !b.isValid()) return a.isValid() == ascending;
    return a.toDouble() < b.toDouble();
  }
};

}  // namespace

QColor ComparisonShadeColour(int shade) { return QColor::fromRgb(ComparisonShadeRgb(shade)); }

TComparisonPage::TComparisonPage(QWidget* parent) : QWidget(parent) {
  auto* page = new QVBoxLayout(this);
  page->setContentsMargins(2, 2, 2, 2);
  page->setSpacing(2);
  auto* bar = new QHBoxLayout;
  auto* groupLabel = new QLabel(QStringLiteral("&Group:"), this);
  cbGroup = new QComboBox(this);
  cbGroup->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  groupLabel->setBuddy(cbGroup);
  bCopy = new QPushButton(QStringLiteral("Cop&y"), this);
  bSaveCsv = new QPushButton(QStringLiteral("Save as CS&V…"), this);
  bar->addWidget(groupLabel);
  bar->addWidget(cbGroup);
  bar->addStretch(1);
  bar->addWidget(bCopy);
  bar->addWidget(bSaveCsv);
  page->addLayout(bar);
  lNote = new QLabel(this);
  lNote->setWordWrap(true);
  page->addWidget(lNote);
  Grid = new QTreeWidget(this);
  Grid->setRootIsDecorated(false);
  Grid->setUniformRowHeights(true);
  Grid->setSelectionMode(QAbstractItemView::ExtendedSelection);
  Grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // Set before sorting is enabled, which sorts at once by the current indicator: with column -1
  // the rows keep the table's order until a header is clicked.
  Grid->header()->setSortIndicator(-1, Qt::AscendingOrder);
  Grid->setSortingEnabled(true);
  Grid->setMinimumHeight(60);
  page->addWidget(Grid, 1);
  // activated comes only from a person's choice, not from the changes Show makes to the box, so
  // Show calls Fill itself.
  connect(cbGroup, &QComboBox::activated, this, [this] { Fill(); });
  connect(bCopy, &QPushButton::clicked, this, [this] { CopyClick(); });
  connect(bSaveCsv, &QPushButton::clicked, this, [this] { TQuillbarApplication::RunCommand([this] { SaveCsvClick(); }); });
}

void TComparisonPage::Show(TComparisonTable table) {
  table_ = std::move(table);
  // Read before clear() empties the box.
  const QString chosen = cbGroup->currentText();
  cbGroup->clear();
  cbGroup->addItem(AllGroups);
  // Groups are listed in the order of their first row, each once. The score rows add no group, as
  // they appear under every filter.
  for (const TComparisonRow& row : table_.Rows)
    if (!row.Summary && cbGroup->findText(Q(row.Group)) < 0) cbGroup->addItem(Q(row.Group));
  // findText gives -1 for a group that is gone, which max turns into 0, the entry "All groups".
  cbGroup->setCurrentIndex(std::max(0, cbGroup->findText(chosen)));
  const QString measure = QString::fromLatin1(MemoryMeasureName(table_.Measure));
  lNote->setText(table_.Rows.empty()
                     ? QStringLiteral("No results yet: run benchmarks to compare the memory managers.")
                     : QStringLiteral("Median of each manager's runs relative to the best of the row: 1.00 is the "
                                      "best, 2.00 twice the best (lower is better). Memory: peak %1. The score rows "
                                      "compare the scores the same way.")
                           .arg(measure));
  Fill();
}

void TComparisonPage::Fill() {
  const QString group = cbGroup->currentText();
  // Two leading columns, then two for each manager: the column arithmetic below and in
  // TComparisonItem depends on this layout.
  QStringList captions{QStringLiteral("Benchmark"), QStringLiteral("Group")};
  for (const std::string& mm : table_.Managers)
    captions << Q(mm) + QStringLiteral("\ntime") << Q(mm) + QStringLiteral("\nmemory");
  // With sorting on, rows could move while they are being filled. Switching it on again below
  // sorts once, by the column chosen before.
  Grid->setSortingEnabled(false);
  Grid->clear();
  // setHeaderLabels adds columns but removes none, so the count is set first to drop those of
  // managers no longer in the table.
  Grid->setColumnCount(static_cast<int>(captions.size()));
  Grid->setHeaderLabels(captions);
  for (const TComparisonRow& row : table_.Rows) {
    if (!row.Summary && group != AllGroups && Q(row.Group) != group) continue;
    // Constructing the item with Grid appends it and makes the grid its owner, so clear() deletes
    // it at the next filling.
    auto* item = new TComparisonItem(Grid);
    item->setText(0, Q(row.Name));
    item->setText(1, Q(row.Group));
    item->setData(0, SummaryRole, row.Summary);
    if (row.Summary) {
      QFont bold = item->font(0);
      bold.setBold(true);
      for (int column = 0; column < captions.size(); ++column) item->setFont(column, bold);
    }
    for (std::size_t mm = 0; mm < table_.Managers.size(); ++mm) {
      for (int figure = 0; figure < 2; ++figure) {
        // Time and Memory are indexed by manager, so both must hold an entry for every name in
        // Managers.
        const TComparisonCell& cell = (figure == 0 ? row.Time : row.Memory)[mm];
        // Example: the memory figure (1) of the second manager (1) goes to column 2 + 2 + 1 = 5.
        const int column = 2 + 2 * static_cast<int>(mm) + figure;
        item->setTextAlignment(column, Qt::AlignRight | Qt::AlignVCenter);
        // An absent figure leaves the cell blank and without RelativeRole, which operator< sees as
        // an invalid QVariant.
        if (!cell.Present) continue;
        item->setText(column, Q(FormatRelative(cell)));
        // Kept as a number beside the text, because "10.00" would sort before "2.00" as text.
        item->setData(column, RelativeRole, cell.Relative);
        item->setBackground(column, ComparisonShadeColour(cell.Shade));
        // The shades do not follow the palette, so the text colour must not either: a dark theme's
        // light text could be unreadable on them.
        item->setForeground(column, Qt::black);
        item->setToolTip(column, QStringLiteral("Median %1").arg(cell.Value, 0, 'f', 1));
      }
    }
  }
  Grid->setSortingEnabled(true);
  for (int column = 0; column < Grid->columnCount(); ++column) Grid->resizeColumnToContents(column);
}

// The rows come in the order on the screen. Line breaks in the captions become blanks, since each
// would start a new line in the copied text.
QString TComparisonPage::ShownText() const {
  QStringList lines;
  QStringList header;
  for (int column = 0; column < Grid->columnCount(); ++column)
    header << Grid->headerItem()->text(column).replace(u'\n', u' ');
  lines << header.join(u'\t');
  for (int i = 0; i < Grid->topLevelItemCount(); ++i) {
    QStringList cells;
    for (int column = 0; column < Grid->columnCount(); ++column) cells << Grid->topLevelItem(i)->text(column);
    lines << cells.join(u'\t');
  }
  return lines.join(u'\n');
}

void TComparisonPage::CopyClick() const { QGuiApplication::clipboard()->setText(ShownText()); }

void TComparisonPage::SaveCsv(const std::string& fileName) const {
  ReplaceFileAtomically(fileName, JoinTextLines(ComparisonCsvLines(table_)));
}

void TComparisonPage::SaveCsvClick() {
  const QString name = QFileDialog::getSaveFileName(this, QStringLiteral("Save Comparison"),
                                                    QStringLiteral("Quillbar comparison.csv"),
                                                    QStringLiteral("CSV file (*.csv)"));
  // An empty name means the dialog was cancelled.
  if (!name.isEmpty()) SaveCsv(name.toStdString());
}
