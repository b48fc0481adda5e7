/*
 * Shows the score model as charts and lets the user choose what they show. The selectors and the
 * checkable tool buttons all end in BuildChart, which reads every choice afresh and then redraws
 * the score bars, the box plots of the runs, the memory per live byte and the interval text. The
 * model calls back into the window: a change of names refills the selectors, and a finished
 * calculation restores the selection and drops the resampling made from the earlier scores.
 * Position in the benchmark list is position in the model's GroupResults, and most methods here
 * rest on that.
 */
#include "ui/GraphsForm.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QBarCategoryAxis>
#include <QBoxPlotSeries>
#include <QBoxSet>
#include <QChartView>
#include <QComboBox>
#include <QDir>
#include <QFontMetricsF>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QToolBar>
#include <QVBoxLayout>
#include <QValueAxis>
#include <algorithm>
#include <limits>

#include "results/LiveBytesFile.h"
#include "results/RunSpread.h"
#include "results/ScoreReports.h"
#include "sysinfo/SystemInfoUnit.h"
#include "ui/ChartCaptions.h"
#include "ui/ChartFiles.h"
#include "ui/SaveDialogs.h"
#include "ui/MemoryMeasureSelector.h"
#include "ui/QuillbarApplication.h"
#include "ui/ScoreChart.h"
#include "ui/ScrollingChartView.h"
#include "ui/LatencyForm.h"
#include "ui/LiveByteChart.h"
#include "ui/ThreadScalingForm.h"
#include "ui/TimelineForm.h"

namespace {

// The designed caption names the measure of the memory scores, which the selector
// chooses.
QString Caption(TMemoryMeasure measure) {
  return QStringLiteral("Graphs - Scaled so that best score is 100%, Longer bars are better (Faster and/or lower %1 usage)")
      .arg(QString::fromLatin1(MemoryMeasureName(measure)));
}
constexpr int DesignedHeight = 718;
constexpr int VisibleSelectorItems = 20;

QString Q(const std::string& text) { return QString::fromStdString(text); }

// A drop-down list whose open list shows every entry whole, however narrow the list.
class TDropDownList : public QComboBox {
 public:
  using QComboBox::QComboBox;

  // The list is made as wide as its widest entry plus the frame on both sides and a scroll bar,
  // before the base class opens it with that minimum. An entry of 240 pixels with a frame of 1 and
  // a scroll bar of 16 gives 240 + 2 + 16 = 258.
  void showPopup() override {
    QAbstractItemView* list = view();
    const int frame = 2 * list->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, list);
    const int scrollBar = list->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, list);
    list->setMinimumWidth(list->sizeHintForColumn(0) + frame + scrollBar);
    QComboBox::showPopup();
  }
};

QComboBox* NewDropDownList(QWidget* parent, const QStringList& items) {
  auto* combo = new TDropDownList(parent);
  combo->addItems(items);
  combo->setMaxVisibleItems(VisibleSelectorItems);
  // A list that scrolls, 20 entries at a time, not a menu of every entry.
  combo->setStyleSheet(QStringLiteral("QComboBox { combobox-popup: 0; }"));
  combo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  return combo;
}

// Wide enough for the longest entry, and where the window is too narrow for that,
// never narrower than designed.
void FitSelector(QComboBox* combo, int designedWidth) {
  combo->setMinimumWidth(designedWidth);
  // With the Maximum policy the size hint, which follows the longest entry, is the upper limit,
  // and the minimum width set above is how far the layout may shrink the list.
  combo->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
}

}  // namespace

// The chart as wide as the viewport and as tall as its labels need; the legend follows
// the part on screen.
class TScoreChartView : public TScrollingChartView {
 public:
  // The base class gets a function from width to height, so the height can be worked out anew
  // whenever the width changes. The scroll bar's value is the top of the part on screen, and each
  // change of it is passed to the chart.
  explicit TScoreChartView(TScoreChart* chart)
      : TScrollingChartView(chart, [chart](int width) { return chart->PreferredHeight(width, 0); }), chart_(chart) {
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int top) { chart_->SetVisibleTop(top); });
  }

  void FitChart() override {
    TScrollingChartView::FitChart();
    // A new size can leave the scroll bar's value as it was, and then valueChanged is not sent.
    // The top is therefore passed on here as well.
    chart_->SetVisibleTop(verticalScrollBar()->value());
  }

 private:
  TScoreChart* const chart_;
};

// ---- Creation ----

TfGraphs::TfGraphs(QWidget* owner) : QMainWindow(owner), ScoreModel(settings_) {
  // The controls come first, since ConnectHandlers connects to the widgets and actions made here.
  CreateControls();
  ConnectHandlers();
}

TfGraphs::~TfGraphs() = default;

void TfGraphs::CreateControls() {
  setWindowTitle(Caption(ScoreModel.MemoryMeasure));
  // The owner's font, as a form takes its owner's.
  setAttribute(Qt::WA_WindowPropagation);
  resize(DesignedChartWidth, DesignedHeight);
  setMinimumSize(800, 600);
  setWindowState(Qt::WindowMaximized);
  auto* central = new QWidget(this);
  // Set before the panels are made, because CreateMeasurePanel and CreateBottomPanel take
  // centralWidget() as the parent of theirs.
  setCentralWidget(central);
  auto* layout = new QVBoxLayout(central);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  CreateMeasurePanel();
  layout->addWidget(pMeasure);
  CreateChart();
  auto* charts = new QHBoxLayout;
  charts->setContentsMargins(0, 0, 0, 0);
  charts->setSpacing(0);
  // The stretch factors share out the width: 3 to 2 with one side chart shown, 3 to 2 to 2 with
  // both. A hidden side chart takes no room, so the bars then have the whole row. BuildRunsChart
  // counts on the 3 to 2 when it estimates its own width, so change both together.
  charts->addWidget(Chart, 3);
  RunsChart = new QChartView(new QChart, central);
  RunsChart->setRenderHint(QPainter::Antialiasing);
  RunsChart->hide();
  charts->addWidget(RunsChart, 2);
  PerLiveByteChart = new TLiveByteChart;
  // The chart is captured by value as a pointer, because the function is kept by the view and
  // called after this method has returned.
  PerLiveByteView = new TScrollingChartView(
      PerLiveByteChart, [chart = PerLiveByteChart](int width) { return chart->PreferredHeight(width); }, central);
  PerLiveByteView->setRenderHint(QPainter::Antialiasing);
  PerLiveByteView->hide();
  charts->addWidget(PerLiveByteView, 2);
  layout->addLayout(charts, 1);
  lScoreIntervals = new QLabel(central);
  lScoreIntervals->setWordWrap(true);
  lScoreIntervals->setTextInteractionFlags(Qt::TextSelectableByMouse);
  lScoreIntervals->hide();
  layout->addWidget(lScoreIntervals);
  CreateBottomPanel();
  layout->addWidget(pBottom);
  CreateChartToolBar();
  SaveDialog = new TSaveDialog(this, DefaultScoreReportName);
  ChartDialog = new TChartDialog(this);
}

void TfGraphs::CreateChart() {
  ScoreChart = new TScoreChart;
  ValueAxis = ScoreChart->ValueAxis;
  LabelAxis = ScoreChart->LabelAxis;
  // One view under two pointers: Chart is the plain chart view for users of the window, chartView_
  // the same object with its own type, which BuildChart needs to call FitChart.
  chartView_ = new TScoreChartView(ScoreChart);
  Chart = chartView_;
  Chart->setRubberBand(QChartView::NoRubberBand);
  Chart->setRenderHint(QPainter::Antialiasing);
}

// Above the chart, so that the bottom row keeps its designed controls.
void TfGraphs::CreateMeasurePanel() {
  pMeasure = new QWidget(centralWidget());
  auto* row = new QHBoxLayout(pMeasure);
  row->setContentsMargins(8, 4, 6, 0);
  lMemoryMeasure = new QLabel(QStringLiteral("Memory measure:"), pMeasure);
  cbMemoryMeasure = NewMemoryMeasureSelector(pMeasure);
  row->addWidget(lMemoryMeasure);
  row->addWidget(cbMemoryMeasure);
  row->addStretch(1);
}

// The designed order and gaps; the controls right of cbBenchmarks keep their distance
// to the right edge and cbBenchmarks takes up the rest, so that a label wider in this
// font than in the design never hides under the control beside it.
void TfGraphs::CreateBottomPanel() {
  pBottom = new QWidget(centralWidget());
  pBottom->setFixedHeight(32);
  auto* row = new QHBoxLayout(pBottom);
  row->setContentsMargins(8, 0, 6, 0);
  row->setSpacing(0);
  Label1 = new QLabel(QStringLiteral("Benchmark(s):"), pBottom);
  // This entry only stands in until the model has names: RefillSelectors clears the list and fills
  // it with the model's own groups.
  cbBenchmarks = NewDropDownList(pBottom, {QStringLiteral("All Benchmarks")});
  // Ignored keeps the width of the group names out of the layout, so a long name cannot widen the
  // window. The stretch of 1 given below then hands this list whatever the other controls leave.
  cbBenchmarks->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
  cbBenchmarks->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  // Where the window is too narrow for the group's whole name.
  connect(cbBenchmarks, &QComboBox::currentTextChanged, cbBenchmarks, &QWidget::setToolTip);
  lResults = new QLabel(QStringLiteral("Result(s):"), pBottom);
  QStringList kinds;
  for (const char* kind : ScoreKindCaptions) kinds << QString::fromLatin1(kind);
  // BuildChart hands the position of an entry on as the kind of score, and BuildRunsChart takes
  // position 1 for memory. The entries must therefore keep the order of ScoreKindCaptions, with
  // the entry for all kinds at the position AllScoreKinds.
  cbResults = NewDropDownList(pBottom, kinds << QString::fromLatin1(AllScoreKindsCaption));
  cbResults->setCurrentIndex(AllScoreKinds);
  cbResultType = NewDropDownList(pBottom, {QStringLiteral("Summary"), QStringLiteral("Detail")});
  lGraph = new QLabel(QStringLiteral("MM(s):"), pBottom);
  // Unlike the first entry of cbBenchmarks this one stays: RefillSelectors removes from position 1
  // on, and position 0 means no restriction to one manager wherever the list is read.
  cbMemoryManager = NewDropDownList(pBottom, {QStringLiteral("All Memory Managers")});
  bSaveResults = new QPushButton(QStringLiteral("Save"), pBottom);
  bbClose = new QPushButton(style()->standardIcon(QStyle::SP_DialogCloseButton), QStringLiteral("Close"), pBottom);
  for (QPushButton* button : {bSaveResults, bbClose}) button->setFixedSize(67, 25);
  FitSelector(cbResults, 193);
  FitSelector(cbResultType, 73);
  FitSelector(cbMemoryManager, 153);
  // Each control with the space in front of it, from left to right. The row's own spacing is 0, so
  // these gaps are the only ones between the controls: lResults, for example, stands 18 pixels
  // after cbBenchmarks.
  const struct {
    QWidget* Control;
    int GapBefore;
  } controls[] = {{Label1, 0},       {cbBenchmarks, 6}, {lResults, 18},        {cbResults, 2}, {cbResultType, 0},
                  {lGraph, 13},      {cbMemoryManager, 2}, {bSaveResults, 17}, {bbClose, 5}};
  for (const auto& control : controls) {
    row->addSpacing(control.GapBefore);
    row->addWidget(control.Control, control.Control == cbBenchmarks ? 1 : 0);
  }
}

void TfGraphs::CreateChartToolBar() {
  ToolBarChart = addToolBar(QStringLiteral("Chart"));
  ToolBarChart->setMovable(false);
  ToolBarChart->setFloatable(false);
  ToolBarChart->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  ToolBarChart->setIconSize(QSize(16, 16));
  SaveChart = ToolBarChart->addAction(style()->standardIcon(QStyle::SP_DialogSaveButton), QStringLiteral("Save Chart…"));
  SaveChart->setToolTip(QStringLiteral("Save the chart as a PNG picture or an SVG drawing"));
  MemoryOverTime = ToolBarChart->addAction(style()->standardIcon(QStyle::SP_FileDialogInfoView),
                                           QStringLiteral("Memory over time"));
  MemoryOverTime->setToolTip(QStringLiteral("The usage samples of each manager's latest run of one benchmark"));
  // The timeline and latency windows are made along with this one and owned by it, so their click
  // handlers need no null test. The thread scaling window is made at its first use instead.
  Timeline = new TfTimeline(this);
  ShowThreadScaling = ToolBarChart->addAction(style()->standardIcon(QStyle::SP_ArrowUp), QStringLiteral("Thread scaling"));
  ShowThreadScaling->setToolTip(QStringLiteral("Calls per second of each manager at 1 to 32 threads"));
  ShowLatency = ToolBarChart->addAction(style()->standardIcon(QStyle::SP_BrowserReload), QStringLiteral("Latency"));
  ShowLatency->setToolTip(QStringLiteral("The percentile ladder of each manager's latest latency run of one benchmark"));
  Latency = new TfLatency(this);
  SortByScore = ToolBarChart->addAction(style()->standardIcon(QStyle::SP_ArrowDown), QStringLiteral("Sort by score"));
  SortByScore->setCheckable(true);
  SortByScore->setToolTip(QStringLiteral("Each label's bars from the best manager of the group down, not in name order"));
  ShowRuns = ToolBarChart->addAction(style()->standardIcon(QStyle::SP_FileDialogListView), QStringLiteral("Runs"));
  ShowRuns->setCheckable(true);
  ShowRuns->setToolTip(QStringLiteral("Beside the bars of one benchmark: each manager's runs as a box plot"));
  ShowPerLiveByte = ToolBarChart->addAction(style()->standardIcon(QStyle::SP_FileDialogContentsView),
                                            QStringLiteral("Memory per live byte"));
  ShowPerLiveByte->setCheckable(true);
  ShowPerLiveByte->setToolTip(QStringLiteral(
      "Beside the bars: each manager's median peak over the peak live bytes of the group's benchmarks (1.0 is the "
      "floor; --live-bytes counts them)"));
}

// Only a choice of the user fires the selectors' handler, not a selection from code.
void TfGraphs::ConnectHandlers() {
  // Turns a member function into a slot that runs it through TQuillbarApplication::RunCommand. The
  // slot takes no arguments, so it fits signals that carry an index or a checked state as well as
  // those that carry nothing. It copies this and the handler, since it outlives the local command.
  const auto command = [this](void (TfGraphs::*handler)()) {
    return [this, handler] { TQuillbarApplication::RunCommand([&] { (this->*handler)(); }); };
  };
  for (QComboBox* selector : {cbBenchmarks, cbResults, cbResultType, cbMemoryManager})
    connect(selector, &QComboBox::activated, this, command(&TfGraphs::GraphOptionChange));
  connect(cbMemoryMeasure, &QComboBox::activated, this, command(&TfGraphs::MemoryMeasureChange));
  connect(bSaveResults, &QPushButton::clicked, this, command(&TfGraphs::bSaveResultsClick));
  connect(SaveChart, &QAction::triggered, this, command(&TfGraphs::SaveChartClick));
  connect(MemoryOverTime, &QAction::triggered, this, command(&TfGraphs::MemoryOverTimeClick));
  connect(ShowThreadScaling, &QAction::triggered, this, command(&TfGraphs::ThreadScalingClick));
  connect(ShowLatency, &QAction::triggered, this, command(&TfGraphs::LatencyClick));
  // The checkable actions use toggled, not triggered, so a setChecked from code that changes the
  // state rebuilds the chart too.
  connect(ShowRuns, &QAction::toggled, this, command(&TfGraphs::BuildChart));
  connect(SortByScore, &QAction::toggled, this, command(&TfGraphs::BuildChart));
  connect(ShowPerLiveByte, &QAction::toggled, this, command(&TfGraphs::BuildChart));
  connect(bbClose, &QPushButton::clicked, this, &QWidget::close);
  // Both callbacks capture this. They are members of a model that is itself a member of this
  // window, so they do not outlive it.
  ScoreModel.OnNamesChanged = [this] { RefillSelectors(); };
  ScoreModel.OnScoresCalculated = [this] {
    // The resampling belongs to the scores it was made from. Without the reset the intervals under
    // the new bars would still be those of the earlier calculation.
    resampling_.reset();
    RestoreSelectors();
  };
  // The window sees the keys of its controls first.
  QApplication::instance()->installEventFilter(this);
}

// ---- Keys ----

bool TfGraphs::eventFilter(QObject* watched, QEvent* event) {
  // The filter sits on the application and so sees the events of every object in this thread. Only
  // widgets may be cast, hence the type test first, and the window() test leaves out other
  // windows: Escape in a dialog or in an opened drop-down list, each a window of its own, does not
  // close this one.
  if (event->type() == QEvent::KeyPress && watched->isWidgetType() &&
      static_cast<QWidget*>(watched)->window() == this)
    return FormKeyDown(static_cast<QKeyEvent*>(event)->key());
  return QMainWindow::eventFilter(watched, event);
}

// The return value becomes the filter's: true stops the event before the focused control gets it,
// false lets it go on as usual.
bool TfGraphs::FormKeyDown(int key) {
  if (key != Qt::Key_Escape) return false;
  close();
  return true;
}

// ---- The selectors and the score calculation ----

void TfGraphs::RefillSelectors() {
  // Read before clear(), which sets the current index to -1. An empty selection is remembered as
  // 0, the first group. What is kept is the position, not the name, for RestoreSelectors to put
  // back once the scores are calculated.
  rememberedGroup_ = std::max(cbBenchmarks->currentIndex(), 0);
  cbBenchmarks->clear();
  // The groups are added in the model's order without leaving one out, so entry i is
  // GroupResults[i]. Sorting or filtering here would make the charts show a different group from
  // the one named in the list.
  for (const TBenchmarkGroupResult& group : ScoreModel.GroupResults) cbBenchmarks->addItem(Q(group.GroupName));
  while (cbMemoryManager->count() > 1) cbMemoryManager->removeItem(1);
  for (const std::string& name : ScoreModel.MMNames) cbMemoryManager->addItem(Q(name));
}

// Selecting from code does not send activated, so no chart is built here; whoever started the
// calculation calls BuildChart afterwards. The manager list returns to its first entry, all
// managers, because its other entries may have changed.
void TfGraphs::RestoreSelectors() {
  cbBenchmarks->setCurrentIndex(rememberedGroup_);
  cbMemoryManager->setCurrentIndex(0);
}

void TfGraphs::GraphOptionChange() { BuildChart(); }

void TfGraphs::MemoryMeasureChange() {
  // The model must have the new measure before it calculates, and BuildChart comes last so that it
  // draws the new scores with the selectors as the model's callbacks left them. The owner is told
  // in between, when the scores are already new.
  ScoreModel.MemoryMeasure = SelectedMemoryMeasure(cbMemoryMeasure);
  ScoreModel.CalculateScores();
  if (OnMemoryMeasureChanged) OnMemoryMeasureChanged();
  BuildChart();
}

// ---- The chart ----

void TfGraphs::BuildChart() {
  TChartChoice choice;
  // No group before the first calculation, nor after one that a conversion error ended.
  const int group = cbBenchmarks->currentIndex();
  // An index of -1 becomes the largest size_t, which is below no number of groups, so a test such
  // as group < GroupResults.size() in ShowScoreIntervals fails without a separate flag.
  choice.Group = group < 0 ? std::numeric_limits<std::size_t>::max() : static_cast<std::size_t>(group);
  choice.Results = cbResults->currentIndex();
  choice.Detail = cbResultType->currentIndex() == 1;
  // At entry 0, all managers, the choice keeps its default and names no manager.
  if (cbMemoryManager->currentIndex() > 0) choice.MemoryManager = cbMemoryManager->currentText().toStdString();
  choice.SortByScore = SortByScore->isChecked();
  setWindowTitle(Caption(ScoreModel.MemoryMeasure));
  ScoreChart->Build(ScoreModel, choice);
  // A rebuilt chart starts at its top. The value is set before FitChart, which passes it on to the
  // chart even if it was 0 already.
  chartView_->verticalScrollBar()->setValue(0);
  chartView_->FitChart();
  BuildRunsChart();
  BuildPerLiveByteChart();
  ShowScoreIntervals(choice.Group);
}

void TfGraphs::BuildPerLiveByteChart() {
  // The live bytes are looked up only while the chart is wanted, so with the button off a rebuild
  // costs nothing here.
  if (!ShowPerLiveByte->isChecked()) {
    PerLiveByteView->hide();
    return;
  }
  const int group = cbBenchmarks->currentIndex();
  const std::string onlyManager = cbMemoryManager->currentIndex() > 0 ? cbMemoryManager->currentText().toStdString() : "";
  // With no group selected the position passed is one past the last: with 4 groups, 4. The live
  // bytes are asked for again at each build, and their file follows ResultsFileName, so loading
  // other results needs no extra step here.
  PerLiveByteChart->Build(ScoreModel, group < 0 ? ScoreModel.GroupResults.size() : static_cast<std::size_t>(group),
                          onlyManager, MemoryPerLiveBytes(ScoreModel, StoredLiveBytesOf(LiveBytesFileShown())));
  PerLiveByteView->show();
  PerLiveByteView->verticalScrollBar()->setValue(0);
  PerLiveByteView->FitChart();
}

void TfGraphs::ShowScoreIntervals(std::size_t group) {
  // Intervals need repeated runs, so the label is hidden without them as well as without a valid
  // group, which BuildChart passes as the largest size_t.
  const bool shown = group < ScoreModel.GroupResults.size() && HasRepeatedRuns(ScoreModel);
  lScoreIntervals->setVisible(shown);
  if (!shown) return;
  // Made at most once for each calculation and then shared by the groups: choosing another group
  // only formats new text from it, until OnScoresCalculated resets it.
  if (!resampling_) resampling_.emplace(ScoreModel);
  QStringList lines;
  for (const std::string& line : GroupIntervalText(ScoreModel, *resampling_, group)) lines << Q(line);
  lScoreIntervals->setText(lines.join(QLatin1Char('\n')));
}

void TfGraphs::BuildRunsChart() {
  QChart* chart = RunsChart->chart();
  // Done before the visibility test below, so that a chart hidden now does not come back later
  // with the boxes of an earlier choice.
  chart->removeAllSeries();
  const int group = cbBenchmarks->currentIndex();
  const auto& groups = ScoreModel.GroupResults;
  // Stays null with no selection and for a group without a benchmark class of its own; box plots
  // are drawn for a single benchmark only.
  const TBenchmarkClass* benchmarkClass =
      group >= 0 && static_cast<std::size_t>(group) < groups.size() ? groups[group].BenchmarkClass : nullptr;
  RunsChart->setVisible(ShowRuns->isChecked() && benchmarkClass != nullptr);
  // isVisible() also depends on the parents, so while the window itself is hidden the method ends
  // here. A caller that wants the box plots has to show the window before BuildChart.
  if (!RunsChart->isVisible()) return;
  // Position 1 of the result list is the memory score. Any other choice, all kinds included, shows
  // the ticks.
  const bool memory = cbResults->currentIndex() == 1;
  const std::string benchmark = benchmarkClass->GetBenchmarkName();
  const std::string onlyManager = cbMemoryManager->currentIndex() > 0 ? cbMemoryManager->currentText().toStdString() : "";
  // The same two axes from one build to the next: a removed axis leaves its texts in the
  // scene until the event loop deletes them.
  if (chart->axes().isEmpty()) {
    auto* categories = new QBarCategoryAxis;
    categories->setTitleText(QStringLiteral("Memory manager (runs)"));
    // Whole names: turned upright where they are wider than their share of the axis.
    categories->setTruncateLabels(false);
    auto* values = new QValueAxis;
    values->setTruncateLabels(false);
    // The chart takes ownership of both axes, and later builds find them again through axes().
    chart->addAxis(categories, Qt::AlignBottom);
    chart->addAxis(values, Qt::AlignLeft);
  }
  // The casts hold because this method is what gives the chart its axes: one horizontal category
  // axis and one vertical value axis.
  auto* categories = static_cast<QBarCategoryAxis*>(chart->axes(Qt::Horizontal).first());
  auto* values = static_cast<QValueAxis*>(chart->axes(Qt::Vertical).first());
  categories->clear();
  values->setTitleText(AxisTitle(memory ? QStringLiteral("Memory (K)") : QStringLiteral("MTicks"), false));
  // Starts at 1, not 0, so that the value axis has a range to show even when no run matches or all
  // figures are 0.
  double highest = 1;
  int runCount = 0;
  qreal widest = 0;
  const QFontMetricsF metrics(categories->labelsFont());
  auto* series = new QBoxPlotSeries;
  series->setName(memory ? QStringLiteral("Memory (K) of each run") : QStringLiteral("MTicks of each run"));
  for (const TRunSpread& runs : RunSpreads(ScoreModel, 1)) {
    // The names are looked up in the registry and the entries found are compared, so runs stored
    // under another name of the same benchmark are counted in. With a manager chosen, the runs of
    // the others are left out.
    if (TScoreModel::FindRegisteredBenchmark(runs.Benchmark) != TScoreModel::FindRegisteredBenchmark(benchmark) ||
        (!onlyManager.empty() && runs.MemoryManager != onlyManager))
      continue;
    const TFigureSpread& f = memory ? runs.Memory : runs.Ticks;
    const QString label = Q(runs.MemoryManager) + QStringLiteral(" (%1)").arg(runs.Runs);
    // QBoxSet takes its five values in this order, from the lower end to the upper end.
    auto* box = new QBoxSet(f.Min, f.LowerQuartile, f.Median, f.UpperQuartile, f.Max, label);
    box->setBrush(ManagerColour(runs.MemoryManager));  // each manager keeps its colour
    series->append(box);
    // Boxes and categories are matched by position, so each box adds its category in the same
    // pass. A skipped spread must add neither, or the labels after it would move to the wrong
    // boxes.
    categories->append(label.toHtmlEscaped());  // drawn as rich text
    highest = std::max(highest, f.Max);
    runCount += runs.Runs;
    // Measured from the plain label, not the escaped one, whose entities would count as wider text
    // than is drawn.
    widest = std::max(widest, metrics.horizontalAdvance(label));
  }
  chart->addSeries(series);
  // An axis can be attached only once the series and the axis both belong to the chart, so
  // addSeries comes first.
  series->attachAxis(categories);
  series->attachAxis(values);
  chart->legend()->hide();
  SetRoundRange(*values, highest);
  // Its share of the window's width (3 to 2 beside the bars), known before its layout has run.
  const int width = this->width() * 2 / 5;
  // At least 1, so that the division below also works without a box.
  const int boxes = std::max(1, static_cast<int>(series->count()));
  // Labels lie flat while the widest takes up to 70 % of its box's share. In a window 1500 wide
  // the chart is taken as 600; 5 boxes get 120 each, so a label wider than 84 turns them all
  // upright.
  categories->setLabelsAngle(widest > 0.7 * width / boxes ? -90 : 0);
  SetChartTitles(*chart, QStringLiteral("Runs: %1").arg(Q(benchmark)),
                 QStringLiteral("Memory measure: %1 · %2 %3")
                     .arg(QString::fromLatin1(MemoryMeasureName(ScoreModel.MemoryMeasure)))
                     .arg(runCount)
                     .arg(runCount == 1 ? QStringLiteral("run") : QStringLiteral("runs")));
}

void TfGraphs::SaveChartClick() {
  // The proposed name is made of the current choices, so charts saved from different choices get
  // different proposals.
  ChartDialog->selectFile(ProposedChartFileName(
      {QStringLiteral("Scores"), cbBenchmarks->currentText(), cbResults->currentText(), cbResultType->currentText()}));
  if (ChartDialog->exec() != QDialog::Accepted) return;
  // The chart itself is handed over, not its view, so the file does not depend on how far the
  // window is scrolled. value(0) gives an empty name, not an access past the end, if the dialog
  // returns no file.
  SaveChartFile(*ScoreChart, ChartDialog->selectedFiles().value(0).toStdString());
}

// ---- Memory over time ----

std::string TfGraphs::ChosenBenchmark() const {
  // The same test as in BuildRunsChart. An empty result is no error: the windows opened with it
  // choose a benchmark themselves.
  const int group = cbBenchmarks->currentIndex();
  const auto& groups = ScoreModel.GroupResults;
  if (group >= 0 && static_cast<std::size_t>(group) < groups.size() && groups[group].BenchmarkClass != nullptr)
    return groups[group].BenchmarkClass->GetBenchmarkName();
  return {};
}

void TfGraphs::MemoryOverTimeClick() { ShowTimeline(ChosenBenchmark()); }

// The window is filled before it is shown. show() does nothing for one already open, so raise()
// and activateWindow() bring it to the front and give it the keyboard.
void TfGraphs::LatencyClick() {
  Latency->ShowBenchmark(ResultsFileName, ChosenBenchmark());
  Latency->show();
  Latency->raise();
  Latency->activateWindow();
}

// The "Memory over time" button passes only a benchmark and leaves manager and time empty; a
// caller that means one certain run gives all three. The measure comes from the model, so the
// timeline agrees with the scores.
void TfGraphs::ShowTimeline(const std::string& benchmark, const std::string& memoryManager,
                            const std::string& timeRan) {
  Timeline->ShowBenchmark(ResultsFileName, benchmark, memoryManager, timeRan, ScoreModel.MemoryMeasure);
  Timeline->show();
  Timeline->raise();
  Timeline->activateWindow();
}

// ---- Thread scaling ----

void TfGraphs::ThreadScalingClick() {
  // The clock rate is measured once, when the window is first made, and the same window is used
  // from then on. The results are passed at each click, so it follows the model even after other
  // results were loaded.
  if (ThreadScaling == nullptr) ThreadScaling = new TfThreadScaling(MeasureClockRate(), this);
  ThreadScaling->ShowResults(ScoreModel);
  ThreadScaling->show();
  ThreadScaling->raise();
  ThreadScaling->activateWindow();
}

// ---- The saved score report ----

// The live bytes beside the results file the window shows.
std::string TfGraphs::LiveBytesFileShown() const {
  // Without a loaded results file the general live-bytes file is used.
  return ResultsFileName.empty() ? LiveBytesFile() : LiveBytesFileBeside(ResultsFileName);
}

void TfGraphs::bSaveResultsClick() {
  if (SaveDialog->exec() != QDialog::Accepted) return;
  // The report gets the live bytes of the same file as the chart, so the two agree. A cancelled
  // dialog has returned above and writes nothing.
  SaveScoreReport(ScoreModel, SaveDialog->selectedFiles().value(0).toStdString(),
                  StoredLiveBytesOf(LiveBytesFileShown()));
}
