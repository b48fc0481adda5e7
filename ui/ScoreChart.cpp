#include "ui/ScoreChart.h"

#include <QBarCategoryAxis>
#include <QBarSet>
#include <QFontMetricsF>
#include <QGraphicsDropShadowEffect>
#include <QGraphicsSceneResizeEvent>
#include <QGraphicsTextItem>
#include <QHorizontalBarSeries>
#include <QGraphicsLayout>
#include <QLegend>
#include <QLegendMarker>
#include <QPen>
#include <QTextDocument>
#include <QTextOption>
#include <QValueAxis>
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>

const char* const ScoreKindCaptions[3] = {"Speed Score", "Memory Usage Score", "Combined Weighted Score"};
const char* const AllScoreKindsCaption = "Speed, Memory & Combined Score";

namespace {

const QColor Silver(192, 192, 192);
constexpr double TMMScore::*ScoreFields[3] = {&TMMScore::SpeedScore, &TMMScore::MemoryScore,
                                                &TMMScore::CombinedScore};

// ---- Sizes ----

// Each bar stays at least this thick, and a label keeps this much room above and below.
constexpr qreal MinimumBarThickness = 6;
constexpr qreal LabelRowPadding = 3;
constexpr qreal BarWidth = 0.8;
// The label column takes at most this share of the chart's width.
constexpr qreal LabelColumnShare = 0.4;
// Between the labels and the label axis, and between the plot area and the legend.
constexpr qreal LabelGap = 8;
constexpr qreal LegendGap = 12;

qreal WrappedHeight(const QString& text, const QFont& font, qreal width) {
  QTextDocument document;
  document.setDocumentMargin(0);
  document.setDefaultFont(font);
  document.setPlainText(text);
  document.setTextWidth(width);
  return document.size().height();
}

}  // namespace

QColor ManagerColour(const std::string& name) { return QColor::fromRgb(ManagerRgb(name)); }

// ---- Creation: the chart as designed ----

TScoreChart::TScoreChart() {
  setTitle(QString());
  setPlotAreaBackgroundVisible(false);
  setAnimationOptions(QChart::NoAnimation);

  ValueAxis = new QValueAxis;
  ValueAxis->setRange(0, 100);
  ValueAxis->setTickCount(11);
  ValueAxis->setMinorTickCount(1);
  ValueAxis->setLabelFormat(QStringLiteral("%.0f"));
  ValueAxis->setGridLinePen(QPen(Silver, 1, Qt::DotLine));
  ValueAxis->setMinorGridLinePen(QPen(Silver, 1, Qt::DotLine));
  ValueAxis->setMinorGridLineVisible(true);
  // Its labels are short numbers: never "1…" for "100" where the ticks stand close.
  ValueAxis->setTruncateLabels(false);
  addAxis(ValueAxis, Qt::AlignBottom);

  LabelAxis = new QBarCategoryAxis;
  LabelAxis->setGridLineVisible(true);
  LabelAxis->setGridLinePen(QPen(Qt::black, 1, Qt::SolidLine));
  LabelAxis->setLabelsVisible(false);
  addAxis(LabelAxis, Qt::AlignLeft);

  QLegend* legend = this->legend();
  // Entries from the top and from the left of the legend's own frame.
  legend->setAlignment(Qt::AlignLeft);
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
  // Placed by the chart, as large as its entries.
  legend->detachFromChart();
  baseMargins_ = margins();
  connect(this, &QChart::plotAreaChanged, this, [this](const QRectF& plot) {
    PlaceLabels(plot);
    PlaceLegend();
  });
  ClearBars();
  legendSize_ = LegendSize();
}

// ---- The bars ----

void TScoreChart::ClearBars() {
  removeAllSeries();
  LabelAxis->clear();
  qDeleteAll(labelItems_);
  labelItems_.clear();
  barSets_ = 0;
  ValueAxis->setVisible(false);
  LabelAxis->setVisible(false);
}

void TScoreChart::Build(const TScoreModel& model, const TChartChoice& choice) {
  legend()->setVisible(true);
  ClearBars();
  if (choice.Group < model.GroupResults.size()) {
    const TBenchmarkGroupResult& group = model.GroupResults[choice.Group];
    // A one-benchmark group has no categories and is always drawn in detail.
    const bool summary = !choice.Detail && group.Categories != 0;
    const auto kindChosen = [&](int k) { return choice.Results == k || choice.Results == AllScoreKinds; };

    // The bars of every memory manager, in the order of their labels from the top; in
    // summary mode the first benchmark stands for the group.
    struct TBar {
      std::size_t Benchmark;
      int Kind;
    };
    std::vector<TBar> bars;
    QStringList labels;
    for (std::size_t j = 0; j < model.BenchmarkNames.size(); ++j) {
      if (summary ? j != 0 : !model.IsGroupMember(group, j)) continue;
      for (int k = 0; k < AllScoreKinds; ++k) {
        if (!kindChosen(k)) continue;
        QString label = QString::fromStdString(summary ? "Summary: " + group.GroupName : model.BenchmarkNames[j]);
        if (choice.Results == AllScoreKinds) label += QStringLiteral(" (%1)").arg(QString::fromLatin1(ScoreKindCaptions[k]));
        bars.push_back({j, k});
        labels << label;
      }
    }
    // The category axis cannot be inverted: the bars go in from the last, whose place
    // is at the bottom, so that the first label is at the top.
    QStringList bottomUp = labels;
    std::reverse(bottomUp.begin(), bottomUp.end());
    LabelAxis->append(bottomUp);

    auto* series = new QHorizontalBarSeries;
    series->setLabelsVisible(false);
    series->setBarWidth(BarWidth);
    for (std::size_t i = 0; i < model.MMNames.size(); ++i) {
      const std::string& name = model.MMNames[i];
      if (!choice.MemoryManager.empty() && choice.MemoryManager != name) continue;
      auto* set = new QBarSet(QString::fromStdString(name));
      for (auto bar = bars.rbegin(); bar != bars.rend(); ++bar) {
        const TMMScore& score = summary ? group.MMScores[i] : model.Scores[i][bar->Benchmark];
        set->append(score.*ScoreFields[bar->Kind]);
      }
      series->append(set);
    }
    addSeries(series);
    series->attachAxis(ValueAxis);
    series->attachAxis(LabelAxis);
    // After the series joins the chart, whose theme would colour the sets by position.
    for (QBarSet* set : series->barSets()) {
      const QColor colour = ManagerColour(set->label().toStdString());
      set->setColor(colour);
      set->setBorderColor(colour.darker(150));
    }
    barSets_ = static_cast<int>(series->count());
    ReverseLegendEntries(series);
    ValueAxis->setRange(0, 100);
    if (barSets_ > 0 && !labels.isEmpty()) {
      ValueAxis->setVisible(true);
      LabelAxis->setVisible(true);
      AddLabels(labels);
    }
  }
  legendSize_ = LegendSize();
  Arrange();
}

// A legend apart from the chart's layout lists its entries in the order of the sets,
// whose first is the lowest bar of a label: the entries take the sets' names and
// colours from the last, so that they read from the top as the bars do.
void TScoreChart::ReverseLegendEntries(QHorizontalBarSeries* series) {
  const QList<QLegendMarker*> markers = legend()->markers(series);
  const QList<QBarSet*> sets = series->barSets();
  for (int k = 0; k < markers.size() && k < sets.size(); ++k) {
    const QBarSet* set = sets[sets.size() - 1 - k];
    markers[k]->setLabel(set->label());
    markers[k]->setBrush(set->brush());
    markers[k]->setPen(set->pen());
  }
}

// ---- The labels ----

// The chart draws the labels itself: the label axis would cut a label that is wider
// than its share of the chart, or taller than its row, down to "…".
void TScoreChart::AddLabels(const QStringList& labels) {
  QTextOption option(Qt::AlignRight);
  option.setWrapMode(QTextOption::WordWrap);
  for (const QString& label : labels) {
    auto* item = new QGraphicsTextItem(this);
    item->document()->setDocumentMargin(0);
    item->document()->setDefaultTextOption(option);
    item->setFont(ValueAxis->labelsFont());
    item->setDefaultTextColor(ValueAxis->labelsBrush().color());
    item->setPlainText(label);
    labelItems_ << item;
  }
}

QStringList TScoreChart::Labels() const {
  QStringList labels;
  for (const QGraphicsTextItem* item : labelItems_) labels << item->toPlainText();
  return labels;
}

// As wide as the longest label, but no wider than its share of the chart.
qreal TScoreChart::LabelColumnWidth(qreal width) const {
  qreal longest = 0;
  const QFontMetricsF metrics(ValueAxis->labelsFont());
  for (const QGraphicsTextItem* item : labelItems_)
    longest = std::max(longest, metrics.horizontalAdvance(item->toPlainText()));
  return std::min(std::ceil(longest) + 1, std::floor(width * LabelColumnShare));
}

qreal TScoreChart::RowHeight(qreal labelColumnWidth) const {
  qreal label = 0;
  for (const QGraphicsTextItem* item : labelItems_)
    label = std::max(label, WrappedHeight(item->toPlainText(), item->font(), labelColumnWidth));
  return std::max(label + 2 * LabelRowPadding, barSets_ * MinimumBarThickness / BarWidth);
}

int TScoreChart::PreferredHeight(int width, int minimumHeight) const {
  if (labelItems_.isEmpty()) return minimumHeight;
  const QFontMetricsF metrics(ValueAxis->labelsFont());
  // The value axis below the plot area: its labels, their padding and the ticks.
  const qreal overhead = baseMargins_.top() + baseMargins_.bottom() + 2 * metrics.height() + 12;
  const qreal rows = labelItems_.size() * RowHeight(LabelColumnWidth(width));
  return std::max(minimumHeight, static_cast<int>(std::ceil(rows + overhead)));
}

// ---- Layout ----

// The label column on the left, the legend on the right with room for the value axis's
// last label between them.
void TScoreChart::Arrange() {
  const qreal column = LabelColumnWidth(size().width());
  for (QGraphicsTextItem* item : labelItems_) item->setTextWidth(column);
  const qreal lastValueLabel = QFontMetricsF(ValueAxis->labelsFont()).horizontalAdvance(QStringLiteral("100"));
  QMargins margins = baseMargins_;
  if (!labelItems_.isEmpty()) margins.setLeft(margins.left() + static_cast<int>(std::ceil(column + LabelGap)));
  margins.setRight(margins.right() + static_cast<int>(std::ceil(legendSize_.width() + LegendGap + lastValueLabel / 2)));
  setMargins(margins);
  PlaceLabels(plotArea());
  PlaceLegend();
}

void TScoreChart::resizeEvent(QGraphicsSceneResizeEvent* event) {
  QChart::resizeEvent(event);
  Arrange();
}

void TScoreChart::PlaceLabels(const QRectF& plot) {
  if (labelItems_.isEmpty()) return;
  const qreal row = plot.height() / labelItems_.size();
  for (int i = 0; i < labelItems_.size(); ++i) {
    QGraphicsTextItem* item = labelItems_[i];
    const QRectF box = item->boundingRect();
    item->setPos(plot.left() - LabelGap - item->textWidth(), plot.top() + (i + 0.5) * row - box.height() / 2);
  }
}

void TScoreChart::SetVisibleTop(qreal top) {
  visibleTop_ = top;
  PlaceLegend();
}

// The legend frames its entries only, in one column: it is laid out once in a space
// larger than it needs, and then sized to where its entries went.
QSizeF TScoreChart::LegendSize() {
  QLegend* legend = this->legend();
  legend->setGeometry(QRectF(0, 0, 4096, 65536));
  legend->layout()->activate();
  QRectF entries;
  for (const QGraphicsItem* child : legend->childItems()) entries |= child->mapRectToParent(child->childrenBoundingRect());
  // Around the entries: the legend's margins and those of its layout. The layout starts
  // a new column where an entry would reach into the layout's bottom margin counted
  // from the contents' bottom, hence that margin twice; one pixel more against rounding.
  qreal left, top, right, bottom, layoutLeft, layoutTop, layoutRight, layoutBottom;
  legend->getContentsMargins(&left, &top, &right, &bottom);
  legend->layout()->getContentsMargins(&layoutLeft, &layoutTop, &layoutRight, &layoutBottom);
  return QSizeF(std::ceil(entries.width() + left + right + layoutLeft + layoutRight + 1),
                std::ceil(entries.height() + top + bottom + layoutTop + 2 * layoutBottom + 1));
}

void TScoreChart::PlaceLegend() {
  const QSizeF size = legendSize_;
  const QRectF plot = plotArea();
  qreal top = std::max<qreal>(baseMargins_.top(), visibleTop_ + baseMargins_.top());
  if (plot.height() > size.height()) top = std::clamp(top, plot.top(), plot.bottom() - size.height());
  legend()->setGeometry(QRectF(QPointF(this->size().width() - baseMargins_.right() - size.width(), top), size));
}
