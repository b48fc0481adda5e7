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
