/*
 * Draws memory use over a run's time, one line per memory manager, for the benchmark picked in the
 * window. ShowBenchmark stores the results file and the chosen run, refills the benchmark list and
 * calls BuildChart, which also runs when the user picks from either selector. BuildChart reads the
 * results file anew, settles on one run per manager, loads the samples of those runs and sets up
 * axes, series and titles again. The chosen manager and time are shared state: they outlive a
 * change of measure but are dropped when the user picks a benchmark.
 */
#include "ui/TimelineForm.h"

#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLegend>
#include <QLineSeries>
#include <QPointF>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>
#include <QValueAxis>
#include <algorithm>
#include <map>

#include "results/BenchmarkResults.h"
#include "results/UsageTimelines.h"
#include "ui/ChartCaptions.h"
#include "ui/ChartFiles.h"
#include "ui/DisplayFormats.h"
#include "ui/MemoryMeasureSelector.h"
#include "ui/QuillbarApplication.h"
#include "ui/SaveDialogs.h"
#include "ui/ScoreChart.h"

namespace {

QString Q(const std::string& text) { return QString::fromStdString(text); }

// Beyond two minutes the time axis counts minutes.
constexpr double LongTimelineMs = 120000;

// The manager and the run's time as the locale shows it, and a long run's figures, which
// tell creep from live data.
std::string SeriesName(const BenchmarkResult& row) {
  std::string name = row.MemoryManager + " (" + FormatTimeRan(row.TimeRan, QLocale()).toStdString() + ")";
  const std::string& slope = row.Figure(rfResidentSlope);
  const std::string& ratio = row.Figure(rfFinalToMedianResident);
  const std::string& live = row.Figure(rfLiveAtEndKB);
  if (slope.empty() && ratio.empty() && live.empty()) return name;
  std::string figures;
  // The separator goes before each figure but the first, so a missing one leaves no stray comma:
  // slope 12 and live 300 without a ratio give "slope 12 K/min, live at end 300 K".
  const auto add = [&figures](const std::string& text) { figures += (figures.empty() ? "" : ", ") + text; };
  if (!slope.empty()) add("slope " + slope + " K/min");
  if (!ratio.empty()) add("final/median " + ratio);
  if (!live.empty()) add("live at end " + live + " K");
  return name + ": " + figures;
}

}  // namespace

TfTimeline::TfTimeline(QWidget* owner) : QDialog(owner) {
  setWindowTitle(QStringLiteral("Memory over time"));
  resize(937, 600);
  auto* layout = new QVBoxLayout(this);
  Chart = new QChart;
  // One entry a line beside the plot: a row of entries under it would cut them.
  Chart->legend()->setAlignment(Qt::AlignRight);
  // The view takes ownership of the chart, which therefore goes when the dialog deletes its
  // children.
  ChartView = new QChartView(Chart, this);
  ChartView->setRenderHint(QPainter::Antialiasing);
  layout->addWidget(ChartView, 1);
  lNoTimeline = new QLabel(this);
  lNoTimeline->setWordWrap(true);
  layout->addWidget(lNoTimeline);
  auto* row = new QHBoxLayout;
  row->addWidget(new QLabel(QStringLiteral("Benchmark:"), this));
  cbBenchmark = new QComboBox(this);
  cbBenchmark->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  cbBenchmark->setMaxVisibleItems(20);
  row->addWidget(cbBenchmark, 1);
  row->addWidget(new QLabel(QStringLiteral("Memory measure:"), this));
  cbMeasure = NewMemoryMeasureSelector(this);
  row->addWidget(cbMeasure);
  bSaveChart = new QPushButton(style()->standardIcon(QStyle::SP_DialogSaveButton), QStringLiteral("Save Chart…"), this);
  bbClose = new QPushButton(style()->standardIcon(QStyle::SP_DialogCloseButton), QStringLiteral("Close"), this);
  row->addWidget(bSaveChart);
  row->addWidget(bbClose);
  layout->addLayout(row);
  ChartDialog = new TChartDialog(this);

  // Wraps a handler to run inside RunCommand. The inner lambda copies the member pointer, since it
  // is called long after the constructor's locals are gone.
  const auto command = [this](void (TfTimeline::*handler)()) {
    return [this, handler] { TQuillbarApplication::RunCommand([&] { (this->*handler)(); }); };
  };
  // Another benchmark shows every manager's latest run.
  connect(cbBenchmark, &QComboBox::activated, this, [this, command] {
    // Cleared before the build, because BuildChart reads both when it picks the runs. The signal
    // activated fires on the user's choice alone, so ShowBenchmark can set the index without
    // losing the run it was given.
    chosenManager_.clear();
    chosenTimeRan_.clear();
    command (&TfTimeline::BuildChart)();
  });
  connect(cbMeasure, &QComboBox::activated, this, command(&TfTimeline::BuildChart));
  connect(bSaveChart, &QPushButton::clicked, this, command(&TfTimeline::SaveChartClick));
  connect(bbClose, &QPushButton::clicked, this, &QWidget::close);
}

void TfTimeline::ShowBenchmark(const std::string& resultsFile, const std::string& benchmark,
                               const std::string& memoryManager, const std::string& timeRan,
                               std::optional<TMemoryMeasure> measure) {
  resultsFile_ = resultsFile;
  if (measure) ShowMemoryMeasure(cbMeasure, *measure);
  chosenManager_ = memoryManager;
  chosenTimeRan_ = timeRan;
  TResultsList results(resultsFile);
  results.ReloadResults();
  cbBenchmark->clear();
  for (int r = 0; r < results.ResultCount(); ++r)
    if (cbBenchmark->findText(Q(results.Row(r).Benchmark), Qt::MatchExactly) < 0)
      cbBenchmark->addItem(Q(results.Row(r).Benchmark));
  // An unknown benchmark falls back to the first entry. With an empty list index 0 selects
  // nothing, the current text stays empty and BuildChart shows its hint.
  const int index = cbBenchmark->findText(Q(benchmark), Qt::MatchExactly);
  cbBenchmark->setCurrentIndex(index >= 0 ? index : 0);
  BuildChart();
}

void TfTimeline::BuildChart() {
  ClearChart(*Chart);
  lNoTimeline->clear();
  const std::string benchmark = cbBenchmark->currentText().toStdString();
  const TMemoryMeasure measure = SelectedMemoryMeasure(cbMeasure);
  if (benchmark.empty() || resultsFile_.empty()) {
    SetChartTitles(*Chart, QStringLiteral("Memory over time"), QString());
    lNoTimeline->setText(QStringLiteral("No runs yet — select a benchmark in the main window and press Run"));
    return;
  }
  // The run of each manager to draw: the chosen one, else its latest.
  TResultsList results(resultsFile_);
  results.ReloadResults();
  // Holds addresses of rows inside results, so results must outlive the map and not be reloaded
  // while it is in use. The map's order by manager name is also the order of the lines.
  std::map<std::string, const BenchmarkResult*> runs;
  for (int r = 0; r < results.ResultCount(); ++r) {
    const BenchmarkResult& row = results.Row(r);
    if (row.Benchmark != benchmark) continue;
    // A manager met for the first time gets a null entry here, which its first row then fills.
    const BenchmarkResult*& run = runs[row.MemoryManager];
    const bool chosen = row.MemoryManager == chosenManager_ && row.TimeRan == chosenTimeRan_;
    const bool runIsChosen = run != nullptr && run->MemoryManager == chosenManager_ && run->TimeRan == chosenTimeRan_;
    // The chosen row replaces whatever is held, and no later row displaces it. Rows at 10, 11 and
    // 12 o'clock with 11 chosen: 10 is taken, 11 replaces it, 12 is passed over. With equal times
    // the later row wins.
    if (chosen || (!runIsChosen && (run == nullptr || row.TimeRan >= run->TimeRan))) run = &row;
  }
  const bool resident = measure == TMemoryMeasure::Resident;
  std::map<std::string, TUsageTimelinePoints> timelines;
  // The samples are loaded in a pass of their own: the time unit depends on the longest run of all
  // managers and must be known before the first point is placed.
  double lastMs = 0;
  for (const auto& [manager, row] : runs)
    if (auto points = LoadTimeline(TimelineFile(resultsFile_, row->Benchmark, row->MemoryManager, row->TimeRan));
        points && !points->empty()) {
      for (const TTimelinePoint& p : *points) lastMs = std::max(lastMs, p.Ms);
      timelines[manager] = std::move(*points);
    }
  // A long run is read in minutes; every sample is drawn, whatever the run's length.
  const bool minutes = lastMs > LongTimelineMs;
  // Past the limit a sample at 150000 ms lands at 2.5; a longest run of exactly 120000 ms still
  // counts in milliseconds.
  const double perUnit = minutes ? 60000.0 : 1.0;
  auto* time = new QValueAxis;
  time->setTitleText(minutes ? QStringLiteral("Time (min)") : QStringLiteral("Time (ms)"));
  time->setLabelFormat(QStringLiteral("%.0f"));
  time->setTruncateLabels(false);
  auto* usage = new QValueAxis;
  usage->setTitleText(AxisTitle(QStringLiteral("Memory (K)"), false));
  usage->setTruncateLabels(false);
  Chart->addAxis(time, Qt::AlignBottom);
  Chart->addAxis(usage, Qt::AlignLeft);
  // Starting at 1 keeps both ranges above zero when there are no samples or all of them are zero.
  double maxTime = 1, maxUsage = 1;
  QStringList without;
  for (const auto& [manager, row] : runs) {
    const auto points = timelines.find(manager);
    if (points == timelines.end()) {
      without << Q(manager);
      continue;
    }
    auto* series = new QLineSeries;
    series->setName(Q(SeriesName(*row)));
    series->setColor(ManagerColour(manager));
    QList<QPointF> xy;
    xy.reserve(static_cast<qsizetype>(points->second.size()));
    for (const TTimelinePoint& p : points->second) {
      const double value = resident ? p.ResidentKB : p.AddressSpaceKB;
      xy.append(QPointF(p.Ms / perUnit, value));
      maxTime = std::max(maxTime, p.Ms / perUnit);
      maxUsage = std::max(maxUsage, value);
    }
    // Handing over the whole list at once spares the chart an update for each point.
    series->replace(xy);
    // The series must be on the chart before it can attach to the chart's axes; both lines share
    // them, so their values compare directly.
    Chart->addSeries(series);
    series->attachAxis(time);
    series->attachAxis(usage);
  }
  EscapeLegendLabels(*Chart);
  SetRoundRange(*time, maxTime);
  SetRoundRange(*usage, maxUsage);
  // Counts the lines really drawn, so managers without a timeline are left out of the subtitle's
  // number.
  const int drawn = static_cast<int>(Chart->series().size());
  SetChartTitles(*Chart, QStringLiteral("Memory over time: %1").arg(cbBenchmark->currentText()),
                 QStringLiteral("Memory measure: %1 · %2 %3, each manager's latest unless chosen")
                     .arg(QString::fromLatin1(MemoryMeasureName(measure)))
                     .arg(drawn)
                     .arg(drawn == 1 ? QStringLiteral("run") : QStringLiteral("runs")));
  if (!without.isEmpty())
    lNoTimeline->setText(QStringLiteral("No usage timeline for %1 (runs recorded before timelines were kept).")
                             .arg(without.join(QStringLiteral(", "))));
}

QStringList TfTimeline::SeriesNames() const {
  QStringList names;
  for (QAbstractSeries* series : Chart->series()) names << series->name();
  return names;
}

void TfTimeline::SaveChartClick() {
  ChartDialog->selectFile(
      ProposedChartFileName({QStringLiteral("Memory over time"), cbBenchmark->currentText(), cbMeasure->currentText()}));
  if (ChartDialog->exec() != QDialog::Accepted) return;
  // With no file selected, value(0) gives an empty name instead of reading past the list's end.
  SaveChartFile(*Chart, ChartDialog->selectedFiles().value(0).toStdString());
}
