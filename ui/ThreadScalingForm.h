// The view "Thread scaling": for one scaled work, a line per memory manager through
// its median calls per second at each thread count, from the graphs window's score
// model; it saves as a PNG picture or an SVG drawing.
#pragma once
#include <QDialog>
#include <string>
#include <vector>

#include "results/ThreadScaling.h"

class QChart;
class QChartView;
class QComboBox;
class QFileDialog;
class QLabel;
class QPushButton;

class TfThreadScaling : public QDialog {
  Q_OBJECT

 public:
  // ticksPerSecond turns the rows' MTicks into seconds.
  TfThreadScaling(double ticksPerSecond, QWidget* owner = nullptr);

  // Takes the scaled works of the model and draws the first (or the one shown before).
  void ShowResults(const TScoreModel& model);
  // Draws the chosen work anew.
  void BuildChart();
  void SaveChartClick();

  QComboBox* cbWork;
  QChartView* ChartView;
  QChart* Chart;
  QLabel* lNoRuns;
  QPushButton* bSaveChart;
  QPushButton* bbClose;
  QFileDialog* ChartDialog;

 private:
  const double ticksPerSecond_;
  std::vector<TScalingWork> works_;
};

// What --export-chart --thread-scaling draws: one scaled work's chart.
struct TThreadScalingChartExport {
  std::string FileName;
  std::string Work;  // as the view's "Work:" list names it, in any letter case
};
// Draws the chart of the results file at the view's designed size without a display
// and writes it. A work without a run fails with a message that names those with one.
void ExportThreadScalingChart(const TThreadScalingChartExport& request, const std::string& resultsFile,
                              double ticksPerSecond);
