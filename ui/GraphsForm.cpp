#include "ui/GraphsForm.h"

#include <QApplication>
#include <QBarCategoryAxis>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QHorizontalBarSeries>
#include <QKeyEvent>
#include <QLabel>
#include <QLegend>
#include <QMessageBox>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>
#include <QValueAxis>
#include <algorithm>
#include <vector>

#include "results/ScoreReports.h"
#include "ui/QuillbarApplication.h"

namespace {

const char* const Caption =
    "Graphs - Scaled so that best score is 100%, Longer bars are better (Faster and/or lower address space usage)";
constexpr int DesignedWidth = 937;
constexpr int DesignedHeight = 718;
const QColor Silver(192, 192, 192);

// The kinds of score in the order of cbResults; its fourth item shows all three.
struct TScoreKind {
  const char* Caption;
  double TMMScore::*Score;
};
constexpr TScoreKind ScoreKinds[] = {
    {"Speed Score", &TMMScore::SpeedScore},
    {"Memory Usage Score", &TMMScore::MemoryScore},
    {"Combined Weighted Score", &TMMScore::CombinedScore},
};
constexpr int AllScoreKinds = 3;

QString Q(const std::string& text) { return QString::fromStdString(text); }

// ---- The save dialog ----

// Asks before overwriting and refuses a file in a folder that does not exist.
class TSaveDialog : public QFileDialog {
 public:
  explicit TSaveDialog(QWidget* parent) : QFileDialog(parent) {
    setAcceptMode(AcceptSave);
    setFileMode(AnyFile);
    selectFile(QString::fromLatin1(DefaultScoreReportName));
  }

 protected:
  void accept() override {
    const QStringList files = selectedFiles();
    if (!files.isEmpty()) {
      const QDir folder = QFileInfo(files.first()).absoluteDir();
      if (!folder.exists()) {
        QMessageBox::warning(this, windowTitle(), QStringLiteral("The folder %1 does not exist.").arg(folder.path()));
        return;
      }
    }
    QFileDialog::accept();
  }
};

QComboBox* NewDropDownList(QWidget* parent, const QStringList& items) {
  auto* combo = new QComboBox(parent);
  combo->addItems(items);
  return combo;
}

}  // namespace

// ---- Creation ----

TfGraphs::TfGraphs(QWidget* owner) : QMainWindow(owner), ScoreModel(settings_) {
  CreateControls();
  ConnectHandlers();
}

TfGraphs::~TfGraphs() = default;

void TfGraphs::CreateControls() {
  setWindowTitle(QString::fromLatin1(Caption));
  // The owner's font, as a form takes its owner's.
  setAttribute(Qt::WA_WindowPropagation);
  resize(DesignedWidth, DesignedHeight);
  setMinimumSize(800, 600);
  setWindowState(Qt::WindowMaximized);
  auto* central = new QWidget(this);
  setCentralWidget(central);
  auto* layout = new QVBoxLayout(central);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  CreateChart();
  layout->addWidget(Chart, 1);
  CreateBottomPanel();
  layout->addWidget(pBottom);
  SaveDialog = new TSaveDialog(this);
}

void TfGraphs::CreateChart() {
  auto* chart = new QChart;
  chart->setTitle(QString());
  chart->setPlotAreaBackgroundVisible(false);
  chart->setAnimationOptions(QChart::NoAnimation);

  ValueAxis = new QValueAxis;
  ValueAxis->setRange(0, 100);
  ValueAxis->setTickCount(11);
  ValueAxis->setMinorTickCount(1);
  ValueAxis->setLabelFormat(QStringLiteral("%.0f"));
  ValueAxis->setGridLinePen(QPen(Silver, 1, Qt::DotLine));
  ValueAxis->setMinorGridLinePen(QPen(Silver, 1, Qt::DotLine));
  ValueAxis->setMinorGridLineVisible(true);
  chart->addAxis(ValueAxis, Qt::AlignBottom);

  LabelAxis = new QBarCategoryAxis;
  LabelAxis->setGridLineVisible(true);
  LabelAxis->setGridLinePen(QPen(Qt::black, 1, Qt::SolidLine));
  chart->addAxis(LabelAxis, Qt::AlignLeft);

  QLegend* legend = chart->legend();
  legend->setAlignment(Qt::AlignRight);
  legend->setReverseMarkers(true);
  legend->setMarkerShape(QLegend::MarkerShapeRectangle);
  QFont font = legend->font();
  font.setBold(false);
  font.setItalic(false);
  legend->setFont(font);
  legend->setBackgroundVisible(true);
  legend->setBrush(Qt::white);
  legend->setPen(QPen(Qt::black));
  qreal left, top, right, bottom;
  legend->getContentsMargins(&left, &top, &right, &bottom);
  legend->setContentsMargins(10, top, 10, bottom);
  auto* shadow = new QGraphicsDropShadowEffect;
  shadow->setColor(Silver);
  shadow->setOffset(2, 2);
  shadow->setBlurRadius(0);
  legend->setGraphicsEffect(shadow);

  Chart = new QChartView(chart);
  Chart->setRubberBand(QChartView::NoRubberBand);
  Chart->setRenderHint(QPainter::Antialiasing);
}

// The designed order, widths and gaps; the controls right of cbBenchmarks keep their
// distance to the right edge and cbBenchmarks takes up the rest, so that a label
// wider in this font than in the design never hides under the control beside it.
void TfGraphs::CreateBottomPanel() {
  pBottom = new QWidget(centralWidget());
  pBottom->setFixedHeight(32);
  auto* row = new QHBoxLayout(pBottom);
  row->setContentsMargins(8, 0, 6, 0);
  row->setSpacing(0);
  Label1 = new QLabel(QStringLiteral("Benchmark(s):"), pBottom);
  cbBenchmarks = NewDropDownList(pBottom, {QStringLiteral("All Benchmarks")});
  cbBenchmarks->setMaxVisibleItems(20);
  cbBenchmarks->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
  lResults = new QLabel(QStringLiteral("Result(s):"), pBottom);
  QStringList kinds;
  for (const TScoreKind& kind : ScoreKinds) kinds << QString::fromLatin1(kind.Caption);
  cbResults = NewDropDownList(pBottom, kinds << QStringLiteral("Speed, Memory & Combined Score"));
  cbResults->setCurrentIndex(AllScoreKinds);
  cbResultType = NewDropDownList(pBottom, {QStringLiteral("Summary"), QStringLiteral("Detail")});
  lGraph = new QLabel(QStringLiteral("MM(s):"), pBottom);
  cbMemoryManager = NewDropDownList(pBottom, {QStringLiteral("All Memory Managers")});
  bSaveResults = new QPushButton(QStringLiteral("Save"), pBottom);
  bbClose = new QPushButton(style()->standardIcon(QStyle::SP_DialogCloseButton), QStringLiteral("Close"), pBottom);
  cbResults->setFixedWidth(193);
  cbResultType->setFixedWidth(73);
  cbMemoryManager->setFixedWidth(153);
  for (QPushButton* button : {bSaveResults, bbClose}) button->setFixedSize(67, 25);
  const struct {
    QWidget* Control;
    int GapBefore;
  } controls[] = {{Label1, 0},       {cbBenchmarks, 6}, {lResults, 18},        {cbResults, 2}, {cbResultType, 0},
                  {lGraph, 13},      {cbMemoryManager, 2}, {bSaveResults, 17}, {bbClose, 5}};
  for (const auto& control : controls) {
    row->addSpacing(control.GapBefore);
    row->addWidget(control.Control, control.Control == cbBenchmarks ? 1 : 0);
  }
}

// Only a choice of the user fires the selectors' handler, not a selection from code.
void TfGraphs::ConnectHandlers() {
  const auto command = [this](void (TfGraphs::*handler)()) {
    return [this, handler] { TQuillbarApplication::RunCommand([&] { (this->*handler)(); }); };
  };
  for (QComboBox* selector : {cbBenchmarks, cbResults, cbResultType, cbMemoryManager})
    connect(selector, &QComboBox::activated, this, command(&TfGraphs::GraphOptionChange));
  connect(bSaveResults, &QPushButton::clicked, this, command(&TfGraphs::bSaveResultsClick));
  connect(bbClose, &QPushButton::clicked, this, &QWidget::close);
  ScoreModel.OnNamesChanged = [this] { RefillSelectors(); };
  ScoreModel.OnScoresCalculated = [this] { RestoreSelectors(); };
  // The window sees the keys of its controls first.
  QApplication::instance()->installEventFilter(this);
}

// ---- Keys ----

bool TfGraphs::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress && watched->isWidgetType() &&
      static_cast<QWidget*>(watched)->window() == this)
    return FormKeyDown(static_cast<QKeyEvent*>(event)->key());
  return QMainWindow::eventFilter(watched, event);
}

bool TfGraphs::FormKeyDown(int key) {
  if (key != Qt::Key_Escape) return false;
  close();
  return true;
}

// ---- The selectors and the score calculation ----

void TfGraphs::RefillSelectors() {
  rememberedGroup_ = std::max(cbBenchmarks->currentIndex(), 0);
  cbBenchmarks->clear();
  for (const TBenchmarkGroupResult& group : ScoreModel.GroupResults) cbBenchmarks->addItem(Q(group.GroupName));
  while (cbMemoryManager->count() > 1) cbMemoryManager->removeItem(1);
  for (const std::string& name : ScoreModel.MMNames) cbMemoryManager->addItem(Q(name));
}

void TfGraphs::RestoreSelectors() {
  cbBenchmarks->setCurrentIndex(rememberedGroup_);
  cbMemoryManager->setCurrentIndex(0);
}

void TfGraphs::GraphOptionChange() { BuildChart(); }

// ---- The chart ----

void TfGraphs::BuildChart() {
  QChart* chart = Chart->chart();
  chart->legend()->setVisible(true);
  chart->removeAllSeries();
  LabelAxis->clear();
  // No group before the first calculation, nor after one that a conversion error ended.
  const int position = cbBenchmarks->currentIndex();
  if (position < 0 || static_cast<std::size_t>(position) >= ScoreModel.GroupResults.size()) return;
  const TBenchmarkGroupResult& group = ScoreModel.GroupResults[static_cast<std::size_t>(position)];
  // A one-benchmark group has no categories and is always drawn in detail.
  const bool summary = cbResultType->currentIndex() == 0 && group.Categories != 0;
  const int chosen = cbResults->currentIndex();

  // The bars of every memory manager, in the order of their labels; in summary mode
  // the first benchmark stands for the group.
  struct TBar {
    std::size_t Benchmark;
    int Kind;
  };
  std::vector<TBar> bars;
  QStringList labels;
  for (std::size_t j = 0; j < ScoreModel.BenchmarkNames.size(); ++j) {
    if (summary ? j != 0 : !ScoreModel.IsGroupMember(group, j)) continue;
    for (int k = 0; k < AllScoreKinds; ++k) {
      if (chosen != k && chosen != AllScoreKinds) continue;
      QString label = summary ? QStringLiteral("Summary: ") + Q(group.GroupName) : Q(ScoreModel.BenchmarkNames[j]);
      if (chosen == AllScoreKinds) label += QStringLiteral(" (") + cbResults->itemText(k) + u')';
      bars.push_back({j, k});
      labels << label;
    }
  }
  // The category axis cannot be inverted: the bars go in from the last, whose place is
  // at the bottom, so that the first label is at the top.
  std::reverse(bars.begin(), bars.end());
  std::reverse(labels.begin(), labels.end());
  LabelAxis->append(labels);

  auto* series = new QHorizontalBarSeries;
  series->setLabelsVisible(false);
  series->setBarWidth(0.8);
  for (std::size_t i = 0; i < ScoreModel.MMNames.size(); ++i) {
    const QString name = Q(ScoreModel.MMNames[i]);
    if (cbMemoryManager->currentIndex() > 0 && cbMemoryManager->currentText() != name) continue;
    auto* set = new QBarSet(name);
    for (const TBar& bar : bars) {
      const TMMScore& score = summary ? group.MMScores[i] : ScoreModel.Scores[i][bar.Benchmark];
      set->append(score.*ScoreKinds[bar.Kind].Score);
    }
    series->append(set);
  }
  chart->addSeries(series);
  series->attachAxis(ValueAxis);
  series->attachAxis(LabelAxis);
  ValueAxis->setRange(0, 100);
}

// ---- The saved score report ----

void TfGraphs::bSaveResultsClick() {
  if (SaveDialog->exec() != QDialog::Accepted) return;
  SaveScoreReport(ScoreModel, SaveDialog->selectedFiles().value(0).toStdString());
}
