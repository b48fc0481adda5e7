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
#include <algorithm>

#include "ui/ChartFiles.h"
#include "ui/QuillbarApplication.h"
#include "ui/SaveDialogs.h"
#include "ui/ScoreChart.h"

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

  const auto command = [this](void (TfThreadScaling::*handler)()) {
    return [this, handler] { TQuillbarApplication::RunCommand([&] { (this->*handler)(); }); };
  };
  connect(cbWork, &QComboBox::activated, this, command(&TfThreadScaling::BuildChart));
  connect(bSaveChart, &QPushButton::clicked, this, command(&TfThreadScaling::SaveChartClick));
  connect(bbClose, &QPushButton::clicked, this, &QWidget::close);
}

void TfThreadScaling::ShowResults(const TScoreModel& model) {
  const QString shown = cbWork->currentText();
  works_ = ThreadScalingWorks(model, ticksPerSecond_);
  cbWork->clear();
  for (const TScalingWork& work : works_) cbWork->addItem(QString::fromStdString(work.Work));
  cbWork->setCurrentIndex(std::max(0, cbWork->findText(shown, Qt::MatchExactly)));
  BuildChart();
}

void TfThreadScaling::BuildChart() {
  Chart->removeAllSeries();
  for (QAbstractAxis* axis : Chart->axes()) {
    Chart->removeAxis(axis);
    delete axis;
  }
  const int index = cbWork->currentIndex();
  if (index < 0 || static_cast<std::size_t>(index) >= works_.size()) {
    Chart->setTitle(QString());
    lNoRuns->setText(QStringLiteral("The results file holds no run of a thread-scaling benchmark."));
    return;
  }
  lNoRuns->clear();
  const TScalingWork& work = works_[index];
  Chart->setTitle(QStringLiteral("Thread scaling: %1").arg(QString::fromStdString(work.Work)));
  // Thread counts double from point to point: a base-2 axis spaces them evenly.
  auto* threads = new QLogValueAxis;
  threads->setBase(2);
  threads->setTitleText(QStringLiteral("Threads"));
  threads->setLabelFormat(QStringLiteral("%.0f"));
  auto* calls = new QValueAxis;
  calls->setTitleText(QStringLiteral("Calls per second (millions)"));
  calls->setLabelFormat(QStringLiteral("%.0f"));
  Chart->addAxis(threads, Qt::AlignBottom);
  Chart->addAxis(calls, Qt::AlignLeft);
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
    Chart->addSeries(series);
    series->attachAxis(threads);
    series->attachAxis(calls);
  }
  threads->setRange(lowest / 1.25, std::max(highest, lowest * 2) * 1.25);
  calls->setRange(0, most * 1.05);
}

void TfThreadScaling::SaveChartClick() {
  if (ChartDialog->exec() != QDialog::Accepted) return;
  SaveChartFile(*Chart, ChartDialog->selectedFiles().value(0).toStdString());
}
