// The graphs window: the scores as horizontal bars, one bar set per memory manager,
// chosen by benchmark group, kind of score, summary or detail and memory manager. It
// carries the score model that the main window's scores and summaries read as well.
#pragma once
#include <QMainWindow>

#include "results/ScoreModel.h"
#include "ui/QtRegionalSettings.h"

class QBarCategoryAxis;
class QChartView;
class QComboBox;
class QFileDialog;
class QLabel;
class QPushButton;
class QValueAxis;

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
  void BuildChart();
  void bSaveResultsClick();

  // Refills the selectors when its names change and restores them when it is done.
  TScoreModel ScoreModel;

  // ---- Controls ----
  QChartView* Chart;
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
  QPushButton* bSaveResults;
  QPushButton* bbClose;
  QFileDialog* SaveDialog;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void CreateControls();
  void CreateChart();
  void CreateBottomPanel();
  void ConnectHandlers();
  void RefillSelectors();
  void RestoreSelectors();

  int rememberedGroup_ = 0;
};
