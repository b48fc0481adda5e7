/*
 * Draws latency percentiles as one line per memory manager, on a logarithmic time axis. The dialog
 * and the export without a window share the same path: LatestRuns loads the runs beside a results
 * file, KindIndex turns the name of a call kind into an index, and DrawLadders rebuilds the chart
 * from both. ShowBenchmark has to come first in the dialog, since it sets the results file and
 * fills the benchmark list that BuildChart reads. BuildChart loads the runs again at each choice.
 */
#include "ui/LatencyForm.h"

#include <QApplication>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QGraphicsLayout>
#include <QGraphicsScene>
#include <QHBoxLayout>
#include <QLabel>
#include <QLegend>
#include <QLineSeries>
#include <QLogValueAxis>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <memory>

#include "platform/Errors.h"
#include "results/LatencyRuns.h"
#include "ui/ChartCaptions.h"
#include "ui/ChartFiles.h"
#include "ui/DisplayFormats.h"
#include "ui/QuillbarApplication.h"
#include "ui/SaveDialogs.h"
#include "ui/ScoreChart.h"

namespace {

QString Q(const std::string& text) { return QString::fromStdString(text); }

constexpr int DesignedLatencyWidth = 937, DesignedLatencyHeight = 560;
// Where the rungs stand on the x axis: log10 of 1 / (1 - p), the slowest call one
// decade past p99.99.
constexpr double RungPositions[] = {0.30103, 1, 2, 3, 4, 5};
// Paired by index with RungPositions. For 50 %, 1 / (1 - 0.5) is 2 and its log10 is 0.30103; for
// 99.9 %, 1 / 0.001 is 1000, which gives 3. 100 % has no finite place by that rule and is put at
// 5.
constexpr const char* RungLabels[] = {"50", "90", "99", "99.9", "99.99", "100"};

// The position in LatencyKindNames is also the index into a run's Figures.Kinds, so the two must
// keep the same order. An unknown name throws instead of falling back to some kind.
std::size_t KindIndex(const std::string& kind) {
  const auto found = std::find(LatencyKindNames.begin(), LatencyKindNames.end(), kind);
  if (found == LatencyKindNames.end())
    throw EQuillbarError("No call kind '" + kind + "': allocate, free, resize or all");
  return static_cast<std::size_t>(found - LatencyKindNames.begin());
}

// Draws the ladders of the runs; returns the managers whose runs timed no such call.
QStringList DrawLadders(QChart& chart, const std::string& benchmark, const std::vector<TLatencyRun>& runs,
                        std::size_t kind) {
  // The axes and series below are made new at each call, so those of the previous one have to go
  // first.
  ClearChart(chart);
  SetChartTitles(chart, Q(benchmark + " (" + LatencyKindNames[kind] + ")"),
                 QStringLiteral("Latency of the %1 calls · %2 %3, each manager's latest")
                     .arg(std::string(LatencyKindNames[kind]) == "all" ? QStringLiteral("heap") : Q(LatencyKindNames[kind]))
                     .arg(runs.size())
                     .arg(runs.size() == 1 ? QStringLiteral("run") : QStringLiteral("runs")));
  auto* rungs = new QCategoryAxis;
  rungs->setTitleText(QStringLiteral("Calls at most this slow (%)"));
  rungs->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
  for (std::size_t i = 0; i < std::size(RungPositions); ++i) rungs->append(QString::fromLatin1(RungLabels[i]), RungPositions[i]);
  // Ends at 5.2, so that the points of the last rung do not sit on the edge of the plot.
  rungs->setRange(0, RungPositions[std::size(RungPositions) - 1] + 0.2);
  auto* ns = new QLogValueAxis;
  ns->setBase(10);
  ns->setLabelFormat(QStringLiteral("%.0f"));
  ns->setTitleText(AxisTitle(QStringLiteral("Time of the call (ns)"), false));
  chart.addAxis(rungs, Qt::AlignBottom);
  chart.addAxis(ns, Qt::AlignLeft);
  // low starts above any real time and high at 1. If no run has timed such a call, low is still
  // the larger afterwards, and the test after the loop sets it to 1.
  double low = 1e300, high = 1;
  QStringList without;
  for (const TLatencyRun& run : runs) {
    const TLatencyLadder& ladder = run.Figures.Kinds[kind];
    if (ladder.Count == 0) {
      without << Q(run.MemoryManager);
      continue;
    }
    auto* series = new QLineSeries;
    series->setName(Q(run.MemoryManager) + QStringLiteral(" (") + FormatTimeRan(run.TimeRan, QLocale()) + u')');
    series->setColor(ManagerColour(run.MemoryManager));
    series->setPointsVisible(true);
    // Ns[i] is the time at RungPositions[i], so a ladder must not have more entries than that
    // array.
    for (std::size_t i = 0; i < ladder.Ns.size(); ++i) {
      // A log scale has no zero: a call below a nanosecond stands at one.
      const double value = std::max(ladder.Ns[i], 1.0);
      series->append(RungPositions[i], value);
      low = std::min(low, value);
      high = std::max(high, value);
    }
    chart.addSeries(series);
    series->attachAxis(rungs);
    series->attachAxis(ns);
  }
  EscapeLegendLabels(chart);
  if (low > high) low = 1;
  // The range is widened to whole powers of ten: 35 to 4200 ns becomes 10 to 10000. The factor
  // 1.01 lifts a highest value that is itself a power of ten off the upper edge, so 1000 also
  // gives 10000. It keeps the range from being empty too: with low and high both 1 it runs from 1
  // to 10.
  ns->setRange(std::pow(10, std::floor(std::log10(low))), std::pow(10, std::ceil(std::log10(high * 1.01))));
  return without;
}

// An empty benchmark asks for the runs of all benchmarks, as ShowBenchmark does to fill its list.
// What is reported in unreadable is dropped, and the chart is drawn from the runs that did load.
std::vector<TLatencyRun> LatestRuns(const std::string& resultsFile, const std::string& benchmark) {
  std::vector<std::string> unreadable;
  return LatestLatencyRuns(LoadLatencyRuns(resultsFile, unreadable), benchmark);
}

}  // namespace

TfLatency::TfLatency(QWidget* owner) : QDialog(owner) {
  setWindowTitle(QStringLiteral("Latency"));
  resize(DesignedLatencyWidth, 640);
  auto* layout = new QVBoxLayout(this);
  Chart = new QChart;
  // One entry a line beside the plot: a row of entries under it would cut them.
  Chart->legend()->setAlignment(Qt::AlignRight);
  ChartView = new QChartView(Chart, this);
  ChartView->setRenderHint(QPainter::Antialiasing);
  layout->addWidget(ChartView, 1);
  lNote = new QLabel(this);
  lNote->setWordWrap(true);
  layout->addWidget(lNote);
  auto* row = new QHBoxLayout;
  row->addWidget(new QLabel(QStringLiteral("Benchmark:"), this));
  cbBenchmark = new QComboBox(this);
  cbBenchmark->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  cbBenchmark->setMaxVisibleItems(20);
  row->addWidget(cbBenchmark, 1);
  row->addWidget(new QLabel(QStringLiteral("Calls:"), this));
  cbKind = new QComboBox(this);
  // BuildChart passes these texts to KindIndex, so each must be a name in LatencyKindNames. "all"
  // stands first and is the choice at the start.
  cbKind->addItems({QStringLiteral("all"), QStringLiteral("allocate"), QStringLiteral("free"), QStringLiteral("resize")});
  row->addWidget(cbKind);
  bSaveChart = new QPushButton(style()->standardIcon(QStyle::SP_DialogSaveButton), QStringLiteral("Save Chart…"), this);
  bbClose = new QPushButton(style()->standardIcon(QStyle::SP_DialogCloseButton), QStringLiteral("Close"), this);
  row->addWidget(bSaveChart);
  row->addWidget(bbClose);
  layout->addLayout(row);
  ChartDialog = new TChartDialog(this);

  const auto command = [this](void (TfLatency::*handler)()) {
    return [this, handler] { TQuillbarApplication::RunCommand([&] { (this->*handler)(); }); };
  };
  connect(cbBenchmark, &QComboBox::activated, this, command(&TfLatency::BuildChart));
  connect(cbKind, &QComboBox::activated, this, command(&TfLatency::BuildChart));
  connect(bSaveChart, &QPushButton::clicked, this, command(&TfLatency::SaveChartClick));
  connect(bbClose, &QPushButton::clicked, this, &QWidget::close);
}

void TfLatency::ShowBenchmark(const std::string& resultsFile, const std::string& benchmark) {
  resultsFile_ = resultsFile;
  cbBenchmark->clear();
  // Several managers can have a run of the same benchmark, so a name is added only if the list
  // lacks it.
  for (const TLatencyRun& run : LatestRuns(resultsFile, {}))
    if (cbBenchmark->findText(Q(run.Benchmark), Qt::MatchExactly) < 0) cbBenchmark->addItem(Q(run.Benchmark));
  const int index = cbBenchmark->findText(Q(benchmark), Qt::MatchExactly);
  // A benchmark that is empty or has no latency run falls back to the first entry. With an empty
  // list nothing is selected, and BuildChart then sees an empty name.
  cbBenchmark->setCurrentIndex(index >= 0 ? index : 0);
  // Selecting from code does not send activated, so the chart is built here explicitly.
  BuildChart();
}

void TfLatency::BuildChart() {
  const std::string benchmark = cbBenchmark->currentText().toStdString();
  const std::size_t kind = KindIndex(cbKind->currentText().toStdString());
  const std::vector<TLatencyRun> runs = benchmark.empty() ? std::vector<TLatencyRun>{} : LatestRuns(resultsFile_, benchmark);
  const QStringList without = DrawLadders(*Chart, benchmark, runs, kind);
  // By now DrawLadders has cleared the old lines, so only the note is left to set. The return also
  // guards runs.front() below, which needs at least one run.
  if (runs.empty()) {
    lNote->setText(QStringLiteral("No latency run yet: check \"Latency run\" in the main window, or run --latency NAME."));
    return;
  }
  // The floor shown is that of the first run and stands for all the lines.
  QString note = QStringLiteral("The floor (two back-to-back counter reads) is %1 ns: a time near it is the floor.")
                     .arg(runs.front().Figures.FloorNs, 0, 'f', 1);
  if (!without.isEmpty()) note += QStringLiteral(" No such calls timed for %1.").arg(without.join(QStringLiteral(", ")));
  lNote->setText(note);
}

QStringList TfLatency::SeriesNames() const {
  QStringList names;
  for (QAbstractSeries* series : Chart->series()) names << series->name();
  return names;
}

void TfLatency::SaveChartClick() {
  ChartDialog->selectFile(ProposedChartFileName({QStringLiteral("Latency"), cbBenchmark->currentText(), cbKind->currentText()}));
  if (ChartDialog->exec() != QDialog::Accepted) return;
  SaveChartFile(*Chart, ChartDialog->selectedFiles().value(0).toStdString());
}

void ExportLatencyChart(const TLatencyChartExport& request, const std::string& resultsFile) {
  // A wrong kind or a benchmark without runs throws before any application object or chart is
  // made, and no file is written.
  const std::size_t kind = KindIndex(request.Kind);
  const std::vector<TLatencyRun> runs = LatestRuns(resultsFile, request.Benchmark);
  if (runs.empty()) throw EQuillbarError("No latency run of '" + request.Benchmark + "' beside " + resultsFile);
  // Qt's scene and chart need an application object. It is declared before the scene so that it is
  // destroyed after it.
  const std::unique_ptr<QApplication> application = ApplicationToDrawWith();
  QGraphicsScene scene;
  auto* chart = new QChart;
  // The scene owns the chart from here on and deletes it at the end.
  scene.addItem(chart);
  chart->legend()->setAlignment(Qt::AlignRight);
  DrawLadders(*chart, request.Benchmark, runs, kind);
  chart->resize(DesignedLatencyWidth, DesignedLatencyHeight);
  // No window lays this chart out, so its layout is activated by hand and the pending events are
  // handled before the picture is taken; otherwise it could be saved before the plot has its final
  // size.
  chart->layout()->activate();
  QCoreApplication::processEvents();
  SaveChartFile(*chart, request.FileName);
}
