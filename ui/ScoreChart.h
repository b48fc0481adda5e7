// The score chart: one group's scores as horizontal bars, one bar set per memory
// manager in that manager's own colour, every label readable in full. The graphs
// window shows it; the chart files (Save Chart…, --export-chart) draw the same chart.
#pragma once
#include <QChart>
#include <QColor>
#include <QList>
#include <QString>
#include <string>

#include "results/ManagerColours.h"
#include "results/ScoreModel.h"

class QBarCategoryAxis;
class QGraphicsSimpleTextItem;
class QGraphicsTextItem;
class QHorizontalBarSeries;
class QValueAxis;

// The kinds of score in the order of the graphs window's "Result(s):" selector; its
// fourth item shows all three.
extern const char* const ScoreKindCaptions[3];
constexpr int AllScoreKinds = 3;
extern const char* const AllScoreKindsCaption;

// The colour of a memory manager's bars in every chart and in every program run
// (ManagerRgb: the HTML page uses the same).
QColor ManagerColour(const std::string& name);

// The chart area of the graphs window at its designed size.
constexpr int DesignedChartWidth = 937;
constexpr int DesignedChartHeight = 686;

// What a chart shows.
struct TChartChoice {
  std::size_t Group = 0;            // position in the score model's groups
  int Results = AllScoreKinds;      // a kind of score, or AllScoreKinds
  bool Detail = false;              // a one-benchmark group is always drawn in detail
  std::string MemoryManager;        // one memory manager (exact name); empty for all
  // The managers' bars from the best score of the group (the kind shown, the combined
  // one when all three are) down, instead of in name order.
  bool SortByScore = false;
};

// The value axis's title: what the bars measure, and which way is better.
extern const char* const ScoreAxisTitle;

class TScoreChart : public QChart {
  Q_OBJECT

 public:
  TScoreChart();

  // Rebuilds every bar and label from the model, the title (what is shown) and the
  // subtitle (the memory measure and the runs). A choice of a group that the model
  // does not have, or a group without runs, leaves the chart empty: no bars, no axes,
  // the legend frame and a note of what to do.
  void Build(const TScoreModel& model, const TChartChoice& choice);

  // The height at which every bar and every label of the chart is readable at this
  // width (labels wrap to at most two fifths of it); never less than minimumHeight.
  int PreferredHeight(int width, int minimumHeight) const;

  // The legend sits in the top right corner of the part of the chart that is seen:
  // top is the first line of the chart on screen (0 when the whole chart is drawn).
  void SetVisibleTop(qreal top);
  qreal VisibleTop() const { return visibleTop_; }

  // The labels from the top, as the user reads them.
  QStringList Labels() const;
  // The values at the ends of the bars: per label from the top, the sets' from the top.
  QStringList ValueLabels() const;
  // The note of an empty chart, else empty.
  QString EmptyNote() const;
  // The text items that draw the labels, from the top, for the tests that measure them.
  const QList<QGraphicsTextItem*>& LabelItemsForTests() const { return labelItems_; }
  const QList<QGraphicsSimpleTextItem*>& ValueItemsForTests() const { return valueItems_; }

  QValueAxis* ValueAxis;        // bottom
  QBarCategoryAxis* LabelAxis;  // left; its own labels stay hidden, the chart draws them

 protected:
  void resizeEvent(QGraphicsSceneResizeEvent* event) override;

 private:
  void ClearBars();
  void AddLabels(const QStringList& labels);
  qreal LabelColumnWidth(qreal width) const;
  qreal RowHeight(qreal labelColumnWidth) const;
  void Arrange();
  // The margins around the plot area at this width, and the value axis's title wrapped
  // within the plot area's width.
  QMargins MarginsFor(qreal width) const;
  int RightMargin() const;
  QString ValueAxisTitleFor(qreal width) const;
  void PlaceLabels(const QRectF& plotArea);
  void PlaceLegend();
  void PlaceEmptyNote();
  qreal TitleHeight(qreal width) const;
  QSizeF LegendSize();
  void ReverseLegendEntries(QHorizontalBarSeries* series);

  QList<QGraphicsTextItem*> labelItems_;
  // The value of each bar right of its end, also of a full bar (the series' own labels
  // would go inside it there); per label from the top, then per set from the first.
  QList<QGraphicsSimpleTextItem*> valueItems_;
  QList<qreal> values_;
  QGraphicsTextItem* emptyNote_;
  // The title and subtitle across the whole width, above the labels and the legend.
  QGraphicsTextItem* titleItem_;
  int barSets_ = 0;
  qreal visibleTop_ = 0;
  QSizeF legendSize_;
  QMargins baseMargins_;
};
