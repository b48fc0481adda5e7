// The view "Latency": for one benchmark, the latest latency run of each memory manager
// as its percentile ladder (x: 50, 90, 99, 99.9, 99.99 and 100 % of the calls, on a
// scale of log 1/(1 - p); y: nanoseconds on a log scale), one line per manager in its
// colour, for one call kind or all together. Saved and exported like the other charts.
#pragma once
#include <QDialog>
#include <string>

class QChart;
class QChartView;
class QComboBox;
class QFileDialog;
class QLabel;
class QPushButton;

class TfLatency : public QDialog {
  Q_OBJECT

 public:
  explicit TfLatency(QWidget* owner = nullptr);

  // Reads the latency runs beside the results file and shows the benchmark (the first
  // with a run when it has none).
  void ShowBenchmark(const std::string& resultsFile, const std::string& benchmark = {});
  void BuildChart();
  void SaveChartClick();

  // The series' names, one per manager drawn, as the legend shows them.
  QStringList SeriesNames() const;

  QComboBox* cbBenchmark;
  QComboBox* cbKind;  // "all", "allocate", "free", "resize"
  QChartView* ChartView;
  QChart* Chart;
  QLabel* lNote;
  QPushButton* bSaveChart;
  QPushButton* bbClose;
  QFileDialog* ChartDialog;

 private:
  std::string resultsFile_;
};

// What --export-chart --latency draws: the benchmark's ladder of one call kind.
struct TLatencyChartExport {
  std::string FileName;
  std::string Benchmark;
  std::string Kind = "all";
};
// Draws the chart at the view's designed size without a display and writes it. A
// benchmark without a latency run or an unknown kind fails with a message.
void ExportLatencyChart(const TLatencyChartExport& request, const std::string& resultsFile);
