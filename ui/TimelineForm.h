// The view "Memory over time": for one benchmark, the usage samples of one run per
// memory manager (its latest, or a chosen one) as lines over the run's time, address
// space or resident set as the measure selector says.
#pragma once
#include <QDialog>
#include <optional>
#include <string>

#include "results/ScoreModel.h"

class QChart;
class QChartView;
class QComboBox;
class QFileDialog;
class QLabel;
class QPushButton;

class TfTimeline : public QDialog {
  Q_OBJECT

 public:
  explicit TfTimeline(QWidget* owner = nullptr);

  // Reads the results file and shows the benchmark in the measure (else the one shown
  // before): every manager's latest run, but for memoryManager the run recorded at
  // timeRan (when both are given).
  void ShowBenchmark(const std::string& resultsFile, const std::string& benchmark,
                     const std::string& memoryManager = {}, const std::string& timeRan = {},
                     std::optional<TMemoryMeasure> measure = std::nullopt);
  // Draws the chosen benchmark and measure anew.
  void BuildChart();
  void SaveChartClick();

  // The series' names, one per manager drawn, as the legend shows them.
  QStringList SeriesNames() const;

  QComboBox* cbBenchmark;
  QComboBox* cbMeasure;  // the memory measure selector of the other windows
  QChartView* ChartView;
  QChart* Chart;
  QLabel* lNoTimeline;
  QPushButton* bSaveChart;
  QPushButton* bbClose;
  QFileDialog* ChartDialog;

 private:
  std::string resultsFile_;
  std::string chosenManager_;
  std::string chosenTimeRan_;
};
