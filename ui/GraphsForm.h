// The graphs window: the scores as horizontal bars, one bar set per memory manager,
// chosen by benchmark group, kind of score, summary or detail and memory manager. It
// carries the score model that the main window's scores and summaries read as well.
#pragma once
#include <QMainWindow>
#include <functional>
#include <optional>

#include "results/RunStatistics.h"
#include "results/ScoreModel.h"
#include "ui/QtRegionalSettings.h"
#include "ui/ScrollingChartView.h"

class QAction;
class QBarCategoryAxis;
class QChartView;
class QComboBox;
class QFileDialog;
class QLabel;
class QPushButton;
class QToolBar;
class QValueAxis;
class TLiveByteChart;
class TScoreChart;
class TScoreChartView;
class TfLatency;
class TfThreadScaling;
class TfTimeline;

class TfGraphs : public QMainWindow {
  Q_OBJECT
  // First member: the score model keeps a reference to it.
  TQtRegionalSettings settings_;

 public:
  // Created hidden; closing it only hides it.
  explicit TfGraphs(QWidget* owner = nullptr);
  ~TfGraphs() override;

  // ---- Handlers ----
  // Sees every key pressed in the window before its controls; Escape closes it.
  // True when the key was handled.
  bool FormKeyDown(int key);
  void GraphOptionChange();
  // The "Memory measure" selector: the model recalculates, the owner hears of it, the
  // chart is rebuilt.
  void MemoryMeasureChange();
  void BuildChart();
  void bSaveResultsClick();
  // Writes the chart as shown, all of it, to a PNG or SVG file the user chooses.
  void SaveChartClick();
  // Opens "Memory over time" for the chosen one-benchmark group (else the first
  // benchmark of the results).
  void MemoryOverTimeClick();
  // Opens "Latency" for the chosen one-benchmark group (else the first benchmark with a
  // latency run).
  void LatencyClick();
  // Opens "Memory over time" for a benchmark, with this manager's run at timeRan.
  void ShowTimeline(const std::string& benchmark, const std::string& memoryManager = {},
                    const std::string& timeRan = {});
  // Opens "Thread scaling" for the score model's runs (made at the first use: it needs
  // the measured clock rate).
  void ThreadScalingClick();

  // The results file the model was loaded from, for the usage timelines beside it.
  std::string ResultsFileName;

  // Refills the selectors when its names change and restores them when it is done.
  TScoreModel ScoreModel;
  // Called after the user chose another memory measure here.
  std::function<void()> OnMemoryMeasureChanged;

  // ---- Controls ----
  // As wide as the window and as tall as its labels need; it scrolls when that is
  // taller than the window.
  QChartView* Chart;
  TScoreChart* ScoreChart;
  QValueAxis* ValueAxis;         // bottom
  QBarCategoryAxis* LabelAxis;   // left, first label at the top
  QWidget* pBottom;
  QLabel* Label1;
  QComboBox* cbBenchmarks;
  QLabel* lResults;
  QComboBox* cbResults;
  QComboBox* cbResultType;
  QLabel* lGraph;
  QComboBox* cbMemoryManager;
  QWidget* pMeasure;  // above the chart
  QLabel* lMemoryMeasure;
  QComboBox* cbMemoryMeasure;
  QPushButton* bSaveResults;
  QPushButton* bbClose;
  QFileDialog* SaveDialog;
  QToolBar* ToolBarChart;
  QAction* SaveChart;
  QAction* MemoryOverTime;
  QAction* ShowLatency;
  // "Sort by score": the managers' bars from the best of the group down.
  QAction* SortByScore;
  TfLatency* Latency;
  // "Runs": beside the bars of one benchmark, the spread of each manager's runs as a
  // box plot (minimum, quartiles, median, maximum) of the ticks, or of the memory
  // figure when the memory score is shown.
  QAction* ShowRuns;
  QChartView* RunsChart;
  // "Memory per live byte": beside the bars, the chosen group's benchmarks with each
  // manager's median peak over the benchmark's peak live bytes, from the live-bytes
  // file beside the results file.
  QAction* ShowPerLiveByte;
  TScrollingChartView* PerLiveByteView;
  TLiveByteChart* PerLiveByteChart;
  // Under the charts, when some benchmark has repeated runs: the chosen group's scores
  // with their 95 % intervals and rank shares.
  QLabel* lScoreIntervals;
  TfTimeline* Timeline;
  QAction* ShowThreadScaling;
  TfThreadScaling* ThreadScaling = nullptr;
  QFileDialog* ChartDialog;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // The live-bytes file beside the results file shown: the chart and the saved report
  // read the same one.
  std::string LiveBytesFileShown() const;
  void CreateControls();
  void CreateChart();
  void CreateMeasurePanel();
  void CreateBottomPanel();
  void CreateChartToolBar();
  void ConnectHandlers();
  void RefillSelectors();
  void RestoreSelectors();
  void BuildRunsChart();
  void BuildPerLiveByteChart();
  // The benchmark of the chosen one-benchmark group, else empty.
  std::string ChosenBenchmark() const;
  void ShowScoreIntervals(std::size_t group);

  TScoreChartView* chartView_;
  // Made from the model's last calculation when first shown.
  std::optional<TScoreResampling> resampling_;
  int rememberedGroup_ = 0;
};
