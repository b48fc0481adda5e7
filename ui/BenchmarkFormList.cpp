// The main window's benchmark list: its columns, its filling from the registry, the
// selection that shows a description, and its context menu.
#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLocale>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTreeWidget>
#include <algorithm>

#include "framework/BenchmarkClassUnit.h"
#include "ui/BenchmarkForm.h"
#include "ui/DisplayFormats.h"
#include "ui/FormWidgets.h"

// The group box widens with the window; the list and the description take its left
// side, the run controls its right.
QGridLayout* TfBenchmark::CreateBenchmarkList(QWidget* parent) {
  GroupBoxBenchmarks = new QGroupBox(QStringLiteral("Benchmarks"), parent);
  auto* group = new QGridLayout(GroupBoxBenchmarks);
  ListViewBenchmarks = new QTreeWidget(GroupBoxBenchmarks);
  ListViewBenchmarks->setRootIsDecorated(false);
  ListViewBenchmarks->setUniformRowHeights(true);
  ListViewBenchmarks->setSelectionMode(QAbstractItemView::SingleSelection);
  ListViewBenchmarks->setSelectionBehavior(QAbstractItemView::SelectRows);
  ListViewBenchmarks->setEditTriggers(QAbstractItemView::NoEditTriggers);
  ListViewBenchmarks->setContextMenuPolicy(Qt::CustomContextMenu);
  ListViewBenchmarks->header()->setSectionsClickable(false);
  ListViewBenchmarks->header()->setSectionsMovable(false);
  ListViewBenchmarks->header()->setStretchLastSection(false);
  // The weights' captions take two lines, so that every column fits the default size.
  {
    // The order here fixes the meaning of each column index: FillBenchmarkList sets its texts by
    // the same numbers 0 to 5. Width is a lower bound, since filling the list may widen a column
    // but not narrow it.
    static const struct {
      const char* Caption;
      int Width;
    } columns[] = {{"Benchmarks", 200},         {"Category", 150},       {"Speed\nWeight", 60},
                   {"Mem Usage\nWeight", 60}, {"Relative\nWeight", 60}, {"Global\nWeight", 60}};
    QStringList captions;
    for (const auto& column : columns) captions << QString::fromLatin1(column.Caption);
    ListViewBenchmarks->setHeaderLabels(captions);
    // The bound must equal the number of entries in the table above. Columns from 2 on hold
    // weights, so their captions stand right-aligned like the numbers that FillBenchmarkList puts
    // below them.
    for (int i = 0; i < 6; ++i) {
      ListViewBenchmarks->setColumnWidth(i, columns[i].Width);
      if (i >= 2) ListViewBenchmarks->headerItem()->setTextAlignment(i, Qt::AlignRight | Qt::AlignVCenter);
    }
  }
  // The selection stays visible when the list has no focus.
  {
    // Qt paints an unfocused view with the Inactive colour group, which some styles make almost
    // the same as the background. Copying the Active colours over it keeps the selected row
    // equally clear in both states.
    QPalette palette = ListViewBenchmarks->palette();
    for (QPalette::ColorRole role : {QPalette::Highlight, QPalette::HighlightedText})
      palette.setColor(QPalette::Inactive, role, palette.color(QPalette::Active, role));
    ListViewBenchmarks->setPalette(palette);
  }
  ListViewBenchmarks->setMinimumHeight(100);  // five benchmarks at least
  // The list spans three grid columns, while the description below takes only column 0 in rows 1
  // to 5. Columns 1 and 2 of those rows stay free for whoever receives the returned layout.
  group->addWidget(ListViewBenchmarks, 0, 0, 1, 3);
  mBenchmarkDescription = NewMemo(GroupBoxBenchmarks, false);
  mBenchmarkDescription->setReadOnly(true);
  mBenchmarkDescription->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  group->addWidget(mBenchmarkDescription, 1, 0, 5, 1);
  group->setColumnStretch(0, 1);
  group->setRowStretch(0, 1);

  PopupMenuBenchmarks = new QMenu(this);
  PopupClearAllCheckMarks = PopupMenuBenchmarks->addAction(QStringLiteral("Clear All Check Marks"));
  PopupSelectAllCheckMarks = PopupMenuBenchmarks->addAction(QStringLiteral("Check All Benchmarks"));
  PopupMenuBenchmarks->addSeparator();
  PopupCheckAllDefaultBenchmarks = PopupMenuBenchmarks->addAction(QStringLiteral("Check All Default Benchmarks"));
  return group;
}

// A blank typed within a name jumps on in the list, as the letters do, instead of
// toggling the check mark of the item reached so far.
bool TfBenchmark::BenchmarkListKey(const QKeyEvent& key) {
  // The timer is invalid until the first printable key, so a blank pressed before any letter is
  // not typing. The interval is the one after which Qt's item views start a new search text, so
  // both agree on when a name has ended.
  const bool typing = typingTimer_.isValid() && typingTimer_.elapsed() < QApplication::keyboardInputInterval();
  if (key.key() == Qt::Key_Space && key.modifiers() == Qt::NoModifier && typing) {
    ListViewBenchmarks->keyboardSearch(QStringLiteral(" "));
    // The blank counts as a typed character too: the time for the next one runs from here.
    typingTimer_.start();
    return true;
  }
  const QString text = key.text();
  // Space does not start the timer. Otherwise the second of two quick blanks would be taken for
  // typing and searched for, instead of toggling the check mark back.
  if (!text.isEmpty() && text[0].isPrint() && key.key() != Qt::Key_Space) typingTimer_.start();
  return false;
}

// Returning true ends the key event here, so the list does not also toggle the check mark. Other
// keys go on to the list, whose own search then handles the letters.
bool TfBenchmark::eventFilter(QObject* watched, QEvent* event) {
  if (watched == ListViewBenchmarks && event->type() == QEvent::KeyPress &&
      BenchmarkListKey(*static_cast<QKeyEvent*>(event)))
    return true;
  return QMainWindow::eventFilter(watched, event);
}

void TfBenchmark::ConnectBenchmarkList() {
  // Without this filter eventFilter sees no key of the list, and a blank within a name toggles a
  // check mark.
  ListViewBenchmarks->installEventFilter(this);
  OnCommand(PopupClearAllCheckMarks, &QAction::triggered, &TfBenchmark::PopupClearAllCheckMarksClick);
  OnCommand(PopupSelectAllCheckMarks, &QAction::triggered, &TfBenchmark::PopupSelectAllCheckMarksClick);
  OnCommand(PopupCheckAllDefaultBenchmarks, &QAction::triggered, &TfBenchmark::PopupCheckAllDefaultBenchmarksClick);
  // A scroll area reports this position in the coordinates of its viewport, not of the whole
  // widget. Mapping from the widget itself would put the menu too high by the height of the
  // header.
  connect(ListViewBenchmarks, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    PopupMenuBenchmarks->popup(ListViewBenchmarks->viewport()->mapToGlobal(at));
  });
  connect(ListViewBenchmarks, &QTreeWidget::itemSelectionChanged, this, [this] {
    TQuillbarApplication::RunCommand([&] {
      // With single selection this runs at most once. When the selection becomes empty it does not
      // run, and the last description stays on show.
      for (QTreeWidgetItem* item : ListViewBenchmarks->selectedItems()) ListViewBenchmarksSelectItem(item, true);
    });
  });
}

// Rebuilds the list from the registry, so check marks changed by hand fall back to the defaults
// and the selection is lost.
void TfBenchmark::FillBenchmarkList() {
  const QLocale locale;
  ListViewBenchmarks->clear();
  for (NativeInt i = 0; i < BenchmarkRegistry.Length(); ++i) {
    const TBenchmarkClass& benchmark = *BenchmarkRegistry[i];
    auto* item = new QTreeWidgetItem(ListViewBenchmarks);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    // The item carries its registry index, so that later code can find the benchmark from the item
    // and not from its place in the list.
    item->setData(0, Qt::UserRole, static_cast<int>(i));
    item->setCheckState(0, benchmark.IsDefaultBenchmark() ? Qt::Checked : Qt::Unchecked);
    item->setText(0, Q(benchmark.GetBenchmarkName()));
    item->setText(1, QString::fromLatin1(CategoryNames[benchmark.GetCategory()]));
    item->setText(2, FormatWeight(benchmark.GetSpeedWeight(), locale));
    // The memory weight is not stored but is the rest of the speed weight: a speed weight of 0.75
    // shows 0.25 here.
    item->setText(3, FormatWeight(1.0 - benchmark.GetSpeedWeight(), locale));
    item->setText(4, FormatWeight(benchmark.GetRelativeWeight(), locale));
    // GlobalWeights runs parallel to the registry, so it must be filled for every benchmark before
    // this method is called.
    item->setText(5, FormatWeight(GlobalWeights[i], locale));
    for (int column = 2; column < 6; ++column) item->setTextAlignment(column, Qt::AlignRight | Qt::AlignVCenter);
  }
  // Every name and category whole: the designed widths, wider where the text needs it.
  for (int column = 0; column < ListViewBenchmarks->columnCount(); ++column) {
    // Read before resizeColumnToContents overwrites it. A column of width 200 whose text needs 230
    // becomes 230; one whose text needs 120 goes back to 200. A later fill starts from the width
    // reached by then.
    const int designed = ListViewBenchmarks->columnWidth(column);
    ListViewBenchmarks->resizeColumnToContents(column);
    ListViewBenchmarks->setColumnWidth(column, std::max(designed, ListViewBenchmarks->columnWidth(column)));
  }
}

void TfBenchmark::ListViewBenchmarksSelectItem(QTreeWidgetItem* item, bool selected) {
  if (item == nullptr || !selected) return;
  QString description = Q(BenchmarkRegistry[RegistryIndexOf(item)]->GetBenchmarkDescription());
  mBenchmarkDescription->setPlainText(description.replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
}

// Asks the given function about each item's registry index and sets the mark from the answer. The
// parameter is a plain function pointer, so only lambdas without captures can be passed.
void TfBenchmark::SetBenchmarkChecks(bool (*checked)(int index)) {
  for (int i = 0; i < ListViewBenchmarks->topLevelItemCount(); ++i) {
    QTreeWidgetItem* item = ListViewBenchmarks->topLevelItem(i);
    item->setCheckState(0, checked(RegistryIndexOf(item)) ? Qt::Checked : Qt::Unchecked);
  }
}

void TfBenchmark::PopupClearAllCheckMarksClick() {
  SetBenchmarkChecks([](int) { return false; });
}

void TfBenchmark::PopupSelectAllCheckMarksClick() {
  SetBenchmarkChecks([](int) { return true; });
}

void TfBenchmark::PopupCheckAllDefaultBenchmarksClick() {
  // The same test as in FillBenchmarkList, so this command brings back the marks the list starts
  // with.
  SetBenchmarkChecks([](int index) { return BenchmarkRegistry[index]->IsDefaultBenchmark(); });
}
