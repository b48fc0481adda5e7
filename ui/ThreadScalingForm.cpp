/*
 * Draws calls per second against the number of threads for one work at a time, in a dialog or
 * straight into a chart file. Both ways get their works from ThreadScalingWorks and draw one with
 * DrawScaling. ShowResults fills works_ and the selector in the same order, because BuildChart
 * uses the selector's index as the index into works_. The export finds its work by name instead.
 */
#include "ui/ThreadScalingForm.h"

#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLegend>
#include <QLineSeries>
#include <QLogValueAxis>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>
#include <QValueAxis>
#include <QApplication>
#include <QGraphicsLayout>
#include <QGraphicsScene>
#include <algorithm>
#include <memory>

#include "platform/Errors.h"
#include "ui/ChartCaptions.h"
#include "ui/ChartFiles.h"
#include "ui/QuillbarApplication.h"
#include "ui/SaveDialogs.h"
#include "ui/ScoreChart.h"

namespace {

constexpr int DesignedScalingWidth = 937, DesignedScalingHeight = 560;

// A line per manager through its medians, the threads on a base-2 axis.
void DrawScaling(QChart& chart, const TScalingWork& work) {
  ClearChart(chart);
  int runs = 0;
  // Counts the runs behind every point of every line: two managers with three points of five runs
  // each make 30.
  for (const TScalingCurve& curve : work.Curves)
    for (const TScalingPointFigures& p : curve.Points) runs += p.Runs;
  SetChartTitles(chart, QStringLiteral("Thread scaling: %1").arg(QString::fromStdString(work.Work)),
                 QStringLiteral("The same work split over the threads · median of %1 %2 · %3 %4")
                     .arg(runs)
                     .arg(runs == 1 ? QStringLiteral("run") : QStringLiteral("runs"))
                     .arg(work.Curves.size())
                     .arg(work.Curves.size() == 1 ? QStringLiteral("manager") : QStringLiteral("managers")));
  // Thread counts double from point to point: a base-2 axis spaces them evenly.
  auto* threads = new QLogValueAxis;
  threads->setBase(2);
  threads->setTitleText(QStringLiteral("Threads"));
  threads->setLabelFormat(QStringLiteral("%.0f"));
  auto* calls = new QValueAxis;
  calls->setTitleText(AxisTitle(QStringLiteral("Calls per second (millions)"), true));
  calls->setTruncateLabels(false);
  chart.addAxis(threads, Qt::AlignBottom);
  chart.addAxis(calls, Qt::AlignLeft);
  // The first point replaces lowest and highest; otherwise a work measured from 4 threads up would
  // still begin at 1. most keeps its start as a floor, so the value axis is scaled for at least
  // one million calls per second.
  double lowest = 1, highest = 2, most = 1;
  bool first = true;
  for (const TScalingCurve& curve : work.Curves) {
    auto* series = new QLineSeries;
    series->setName(QString::fromStdString(curve.MemoryManager));
    series->setColor(ManagerColour(curve.MemoryManager));
    series->setPointsVisible(true);
    for (const TScalingPointFigures& p : curve.Points) {
      series->append(p.Threads, p.CallsPerSecond / 1e6);
      lowest = first ? p.Threads : std::min(lowest, double(p.Threads));
      highest = first ? p.Threads : std::max(highest, double(p.Threads));
      most = std::max(most, p.CallsPerSecond / 1e6);
      first = false;
    }
    // A series can be attached to an axis only once both belong to the chart.
    chart.addSeries(series);
    series->attachAxis(threads);
    series->attachAxis(calls);
  }
  EscapeLegendLabels(chart);
  // The factor 1.25 leaves the same space at both ends of a logarithmic axis: 1 to 8 threads give
  // 0.8 to 10. A single thread count would have almost no width, so the range covers at least its
  // double: 4 threads alone give 3.2 to 10.
  threads->setRange(lowest / 1.25, std::max(highest, lowest * 2) * 1.25);
  SetRoundRange(*calls, most);
}

}  // namespace

TfThreadScaling::TfThreadScaling(double ticksPerSecond, QWidget* owner)
    : QDialog(owner), ticksPerSecond_(ticksPerSecond) {
  setWindowTitle(QStringLiteral("Thread scaling"));
  resize(937, 600);
  auto* layout = new QVBoxLayout(this);
  Chart = new QChart;
  Chart->legend()->setAlignment(Qt::AlignBottom);
  ChartView = new QChartView(Chart, this);
  ChartView->setRenderHint(QPainter::Antialiasing);
  layout->addWidget(ChartView, 1);
  lNoRuns = new QLabel(this);
  lNoRuns->setWordWrap(true);
  layout->addWidget(lNoRuns);
  auto* row = new QHBoxLayout;
  row->addWidget(new QLabel(QStringLiteral("Work:"), this));
  cbWork = new QComboBox(this);
  cbWork->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  row->addWidget(cbWork, 1);
  bSaveChart = new QPushButton(style()->standardIcon(QStyle::SP_DialogSaveButton), QStringLiteral("Save Chart…"), this);
  bbClose = new QPushButton(style()->standardIcon(QStyle::SP_DialogCloseButton), QStringLiteral("Close"), this);
  row->addWidget(bSaveChart);
  row->addWidget(bbClose);
  layout->addLayout(row);
  ChartDialog = new TChartDialog(this);

  // Makes a slot that runs a method of this form through RunCommand. It copies this and handler,
  // because it is called after the constructor has returned.
  const auto command = [this](void (TfThreadScaling::*handler)()) {
    return [this, handler] { TQuillbarApplication::RunCommand([&] { (this->*handler)(); }); };
  };
  // activated comes only from a choice by the user, so refilling the selector in ShowResults does
  // not draw the chart; ShowResults does that once itself.
  connect(cbWork, &QComboBox::activated, this, command(&TfThreadScaling::BuildChart));
  connect(bSaveChart, &QPushButton::clicked, this, command(&TfThreadScaling::SaveChartClick));
  connect(bbClose, &QPushButton::clicked, this, &QWidget::close);
}

void TfThreadScaling::ShowResults(const TScoreModel& model) {
  // Read before clear() empties the selector, so that the same work stays shown over new results.
  const QString shown = cbWork->currentText();
  works_ = ThreadScalingWorks(model, ticksPerSecond_);
  cbWork->clear();
  for (const TScalingWork& work : works_) cbWork->addItem(QString::fromStdString(work.Work));
  // findText gives -1 for a work that is gone, and the first one is taken instead. In an empty
  // selector the index stays -1, which BuildChart answers with its note.
  cbWork->setCurrentIndex(std::max(0, cbWork->findText(shown, Qt::MatchExactly)));
  BuildChart();
}

void TfThreadScaling::BuildChart() {
  const int index = cbWork->currentIndex();
  if (index < 0 || static_cast<std::size_t>(index) >= works_.size()) {
    ClearChart(*Chart);
    SetChartTitles(*Chart, QStringLiteral("Thread scaling"), QString());
    lNoRuns->setText(QStringLiteral("The results file holds no run of a thread-scaling benchmark."));
    return;
  }
  lNoRuns->clear();
  DrawScaling(*Chart, works_[index]);
}

void TfThreadScaling::SaveChartClick() {
  ChartDialog->selectFile(ProposedChartFileName({QStringLiteral("Thread scaling"), cbWork->currentText()}));
  if (ChartDialog->exec() != QDialog::Accepted) return;
  SaveChartFile(*Chart, ChartDialog->selectedFiles().value(0).toStdString());
}

// The work is looked up before the application is created, so an unknown name fails early, with
// the names that the file does hold.
void ExportThreadScalingChart(const TThreadScalingChartExport& request, const std::string& resultsFile,
                              double ticksPerSecond) {
  TScoreModel model;
  model.LoadResultsFile(resultsFile);
  const std::vector<TScalingWork> works = ThreadScalingWorks(model, ticksPerSecond);
  const auto work = std::find_if(works.begin(), works.end(), [&](const TScalingWork& w) {
    return QString::fromStdString(w.Work).compare(QString::fromStdString(request.Work), Qt::CaseInsensitive) == 0;
  });
  if (work == works.end()) {
    std::string known;
    for (const TScalingWork& w : works) known += (known.empty() ? "" : ", ") + ("'" + w.Work + "'");
    throw EQuillbarError("No thread-scaling runs of '" + request.Work + "' in " + resultsFile +
                         (known.empty() ? std::string(": it holds none") : ": it holds " + known));
  }
  // Declared before the scene, so that it is destroyed after the scene and the chart in it.
  const std::unique_ptr<QApplication> application = ApplicationToDrawWith();
  QGraphicsScene scene;
  auto* chart = new QChart;
  scene.addItem(chart);
  chart->legend()->setAlignment(Qt::AlignBottom);
  DrawScaling(*chart, *work);
  chart->resize(DesignedScalingWidth, DesignedScalingHeight);
  // No view shows this chart, so its layout at the new size is brought up to date here, before it
  // is saved.
  chart->layout()->activate();
  QCoreApplication::processEvents();
  SaveChartFile(*chart, request.FileName);
}
