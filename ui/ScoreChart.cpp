#include "ui/ScoreChart.h"

#include <QBarCategoryAxis>
#include <QBarSet>
#include <QFontMetricsF>
#include <QGraphicsDropShadowEffect>
#include <QGraphicsSceneResizeEvent>
#include <QGraphicsSimpleTextItem>
#include <QGraphicsTextItem>
#include <QLocale>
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

#include "results/ScoreNames.h"
#include "ui/ChartCaptions.h"

const char* const ScoreKindCaptions[3] = {ScoreNames[0], ScoreNames[1], ScoreNames[2]};
const char* const AllScoreKindsCaption = AllScoreNames;
const char* const ScoreAxisTitle = "Score (% of the best)";

namespace {

const QColor Silver(192, 192, 192);
constexpr double TMMScore::*ScoreFields[3] = {&TMMScore::SpeedScore, &TMMScore::MemoryScore,
                                                &TMMScore::CombinedScore};

// ---- Sizes ----

// Each bar stays at least this thick, and as thick as its value label is high; a label
// keeps this much room above and below.
constexpr qreal MinimumBarThickness = 6;
// The value at the end of each bar, in a smaller font than the labels, and its gap.
constexpr qreal ValueLabelScale = 0.85;
constexpr qreal ValueLabelGap = 4;
// At least this much between two tick labels of the value axis.
constexpr qreal TickLabelGap = 10;
constexpr qreal LabelRowPadding = 3;
constexpr qreal BarWidth = 0.8;
// The label column takes at most this share of the chart's width, and leaves the plot
// area at least the other; a label column is never narrower than the minimum.
constexpr qreal LabelColumnShare = 0.4;
constexpr qreal PlotShare = 0.45;
constexpr qreal MinimumLabelColumn = 80;
// Between the labels and the label axis, and between the plot area and the legend.
constexpr qreal LabelGap = 8;
constexpr qreal LegendGap = 12;

qreal WrappedHeight(const QString& text, const QFont& font, qreal width, bool html = false) {
  QTextDocument document;
  document.setDocumentMargin(0);
  document.setDefaultFont(font);
  if (html) document.setHtml(text);
  else document.setPlainText(text);
  document.setTextWidth(width);
  return document.size().height();
}

QFont ValueLabelFont(const QFont& labels) {
  QFont font = labels;
  font.setPointSizeF(font.pointSizeF() > 0 ? font.pointSizeF() * ValueLabelScale : 7);
  return font;
}

// "1 run", "1 to 3 runs" per benchmark and manager.
QString RunsText(int fewest, int most) {
  if (fewest == most) return QStringLiteral("%1 %2").arg(most).arg(most == 1 ? QStringLiteral("run") : QStringLiteral("runs"));
  return QStringLiteral("%1 to %2 runs").arg(fewest).arg(most);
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
  emptyNote_ = new QGraphicsTextItem(this);
  emptyNote_->setVisible(false);
  titleItem_ = new QGraphicsTextItem(this);
  titleItem_->document()->setDocumentMargin(0);
  titleItem_->setFont(titleFont());
  connect(this, &QChart::plotAreaChanged, this, [this](const QRectF& plot) {
    PlaceLabels(plot);
    PlaceLegend();
    PlaceEmptyNote();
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
  qDeleteAll(valueItems_);
  valueItems_.clear();
  values_.clear();
  barSets_ = 0;
  ValueAxis->setVisible(false);
  LabelAxis->setVisible(false);
  emptyNote_->setVisible(false);
}

void TScoreChart::Build(const TScoreModel& model, const TChartChoice& choice) {
  legend()->setVisible(true);
  ClearBars();
  QString title, subtitle, note = QStringLiteral("No runs in this group yet — check its benchmarks and press Run");
  if (choice.Group < model.GroupResults.size()) {
    const TBenchmarkGroupResult& group = model.GroupResults[choice.Group];
    // A one-benchmark group has no categories and is always drawn in detail.
    const bool summary = !choice.Detail && group.Categories != 0;
    const auto kindChosen = [&](int k) { return choice.Results == k || choice.Results == AllScoreKinds; };
    title = (choice.Results == AllScoreKinds ? QStringLiteral("Scores") : QString::fromLatin1(ScoreKindCaptions[choice.Results])) +
            QStringLiteral(": ") + QString::fromStdString(group.GroupName);
    if (group.BenchmarkClass != nullptr) note = QStringLiteral("No runs of this benchmark yet — select it and press Run");

    // The managers shown, in the order of their bars from the lowest of a label up.
    std::vector<std::size_t> managers;
    for (std::size_t i = 0; i < model.MMNames.size(); ++i)
      if (choice.MemoryManager.empty() || choice.MemoryManager == model.MMNames[i]) managers.push_back(i);
    if (choice.SortByScore) {
      const double TMMScore::*field = ScoreFields[choice.Results == AllScoreKinds ? 2 : choice.Results];
      std::stable_sort(managers.begin(), managers.end(), [&](std::size_t a, std::size_t b) {
        return group.MMScores[a].*field < group.MMScores[b].*field;
      });
    }

    // The bars of every memory manager, in the order of their labels from the top; in
    // summary mode the first benchmark stands for the group.
    struct TBar {
      std::size_t Benchmark;
      int Kind;
    };
    std::vector<TBar> bars;
    QStringList labels;
    int runs = 0, benchmarks = 0, fewest = 0, most = 0;
    for (std::size_t j = 0; j < model.BenchmarkNames.size(); ++j) {
      if (!model.IsGroupMember(group, j)) continue;
      bool ran = false;
      for (std::size_t i : managers) {
        const int count = model.Scores[i][j].RunCount;
        if (count == 0) continue;
        ran = true;
        runs += count;
        fewest = fewest == 0 ? count : std::min(fewest, count);
        most = std::max(most, count);
      }
      benchmarks += ran ? 1 : 0;
      if (summary && j != 0) continue;
      for (int k = 0; k < AllScoreKinds; ++k) {
        if (!kindChosen(k)) continue;
        QString label = QString::fromStdString(summary ? "Summary: " + group.GroupName : model.BenchmarkNames[j]);
        if (choice.Results == AllScoreKinds) label += QStringLiteral(" (%1)").arg(QString::fromLatin1(ScoreKindCaptions[k]));
        bars.push_back({j, k});
        labels << label;
      }
    }
    subtitle = QStringLiteral("Memory measure: %1 · %2 %3 of %4 %5 (%6 per benchmark and manager)")
                   .arg(QString::fromLatin1(MemoryMeasureName(model.MemoryMeasure)))
                   .arg(runs)
                   .arg(runs == 1 ? QStringLiteral("run") : QStringLiteral("runs"))
                   .arg(benchmarks)
                   .arg(benchmarks == 1 ? QStringLiteral("benchmark") : QStringLiteral("benchmarks"))
                   .arg(RunsText(fewest, most));
    if (runs == 0) {
      subtitle = QStringLiteral("Memory measure: %1").arg(QString::fromLatin1(MemoryMeasureName(model.MemoryMeasure)));
      bars.clear();
      labels.clear();
    }
    // The category axis cannot be inverted: the bars go in from the last, whose place
    // is at the bottom, so that the first label is at the top.
    QStringList bottomUp = labels;
    std::reverse(bottomUp.begin(), bottomUp.end());
    LabelAxis->append(bottomUp);

    auto* series = new QHorizontalBarSeries;
    series->setBarWidth(BarWidth);
    series->setLabelsVisible(false);
    for (std::size_t i : managers) {
      auto* set = new QBarSet(QString::fromStdString(model.MMNames[i]));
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
      // The values in the order of the labels from the top, each label's sets from the first.
      const QList<QBarSet*> sets = series->barSets();
      for (int row = 0; row < labels.size(); ++row)
        for (const QBarSet* set : sets) {
          const qreal value = set->at(static_cast<int>(labels.size()) - 1 - row);
          auto* item = new QGraphicsSimpleTextItem(QLocale().toString(value, 'g', 3), this);
          item->setFont(ValueLabelFont(ValueAxis->labelsFont()));
          item->setBrush(ValueAxis->labelsBrush());
          valueItems_ << item;
          values_ << value;
        }
    }
  }
  SetChartTitles(*this, title, subtitle);
  // Drawn by the chart itself: the chart's own title would stand only between the label
  // column and the legend, and cut a long subtitle there.
  titleItem_->setHtml(this->title());
  titleItem_->setVisible(!this->title().isEmpty());
  setTitle(QString());
  if (labelItems_.isEmpty()) {
    emptyNote_->setFont(ValueAxis->labelsFont());
    emptyNote_->setDefaultTextColor(ValueAxis->labelsBrush().color());
    emptyNote_->setPlainText(note);
    emptyNote_->setVisible(true);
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
    markers[k]->setLabel(set->label().toHtmlEscaped());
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

QString TScoreChart::EmptyNote() const { return emptyNote_->isVisible() ? emptyNote_->toPlainText() : QString(); }

QStringList TScoreChart::ValueLabels() const {
  QStringList values;
  for (const QGraphicsSimpleTextItem* item : valueItems_) values << item->text();
  return values;
}

QStringList TScoreChart::Labels() const {
  QStringList labels;
  for (const QGraphicsTextItem* item : labelItems_) labels << item->toPlainText();
  return labels;
}

// As wide as the longest label, but no wider than its share of the chart, and narrow
// enough that the bars keep theirs beside the legend (the labels wrap instead).
qreal TScoreChart::LabelColumnWidth(qreal width) const {
  qreal longest = 0;
  const QFontMetricsF metrics(ValueAxis->labelsFont());
  for (const QGraphicsTextItem* item : labelItems_)
    longest = std::max(longest, metrics.horizontalAdvance(item->toPlainText()));
  const qreal besideBars = width - width * PlotShare - RightMargin() - baseMargins_.left() - LabelGap;
  const qreal share = std::max(MinimumLabelColumn, std::min(width * LabelColumnShare, besideBars));
  return std::min(std::ceil(longest) + 1, std::floor(share));
}

qreal TScoreChart::RowHeight(qreal labelColumnWidth) const {
  qreal label = 0;
  for (const QGraphicsTextItem* item : labelItems_)
    label = std::max(label, WrappedHeight(item->toPlainText(), item->font(), labelColumnWidth));
  const qreal bar = std::max(MinimumBarThickness, QFontMetricsF(ValueLabelFont(ValueAxis->labelsFont())).height());
  return std::max(label + 2 * LabelRowPadding, barSets_ * bar / BarWidth);
}

// The title and subtitle above the plot area, wrapped within the chart's width, with a
// gap under them.
qreal TScoreChart::TitleHeight(qreal width) const {
  if (!titleItem_->isVisible()) return 0;
  const qreal textWidth = std::max<qreal>(100, width - baseMargins_.left() - baseMargins_.right());
  return std::ceil(WrappedHeight(titleItem_->toHtml(), titleItem_->font(), textWidth, true)) + LabelGap;
}

int TScoreChart::PreferredHeight(int width, int minimumHeight) const {
  if (labelItems_.isEmpty()) return minimumHeight;
  const QFontMetricsF metrics(ValueAxis->labelsFont());
  const QFontMetricsF axisTitle(ValueAxis->titleFont());
  // Above the plot area the titles; below it the value axis: its labels, their padding,
  // the ticks and the lines of its title.
  const qreal titleLines = ValueAxisTitleFor(width).count(QStringLiteral("<br>")) + 1;
  const qreal overhead = baseMargins_.top() + baseMargins_.bottom() + TitleHeight(width) + 2 * metrics.height() + 12 +
                         titleLines * axisTitle.height() + 8;
  const qreal rows = labelItems_.size() * RowHeight(LabelColumnWidth(width));
  return std::max(minimumHeight, static_cast<int>(std::ceil(rows + overhead)));
}

// ---- Layout ----

// The label column on the left, the legend on the right with room for the value axis's
// last label between them.
void TScoreChart::Arrange() {
  const qreal column = LabelColumnWidth(size().width());
  for (QGraphicsTextItem* item : labelItems_) item->setTextWidth(column);
  titleItem_->setTextWidth(std::max<qreal>(100, size().width() - baseMargins_.left() - baseMargins_.right()));
  titleItem_->setPos(baseMargins_.left(), baseMargins_.top());
  const QMargins margins = MarginsFor(size().width());
  setMargins(margins);
  const QString axisTitle = ValueAxisTitleFor(size().width());
  if (ValueAxis->titleText() != axisTitle) ValueAxis->setTitleText(axisTitle);
  // A tick every 10 where the labels have room, else every 20, 25 or 50: never
  // "90100" run together.
  const qreal plotWidth = size().width() - margins.left() - margins.right();
  const qreal label = QFontMetricsF(ValueAxis->labelsFont()).horizontalAdvance(QStringLiteral("100")) + TickLabelGap;
  int ticks = 11;
  for (const int step : {10, 20, 25, 50, 100}) {
    ticks = 100 / step + 1;
    if (plotWidth / (ticks - 1) >= label) break;
  }
  if (ValueAxis->tickCount() != ticks) ValueAxis->setTickCount(ticks);
  PlaceLabels(plotArea());
  PlaceLegend();
  PlaceEmptyNote();
}

// The legend, and right of the plot area the value axis's last label or the value of a
// full bar.
int TScoreChart::RightMargin() const {
  const qreal lastValueLabel = QFontMetricsF(ValueAxis->labelsFont()).horizontalAdvance(QStringLiteral("100"));
  const qreal fullBarLabel =
      QFontMetricsF(ValueLabelFont(ValueAxis->labelsFont())).horizontalAdvance(QStringLiteral("100")) + ValueLabelGap;
  return baseMargins_.right() +
         static_cast<int>(std::ceil(legendSize_.width() + LegendGap + std::max(lastValueLabel / 2, fullBarLabel)));
}

QMargins TScoreChart::MarginsFor(qreal width) const {
  QMargins margins = baseMargins_;
  margins.setTop(margins.top() + static_cast<int>(TitleHeight(width)));
  if (!labelItems_.isEmpty())
    margins.setLeft(margins.left() + static_cast<int>(std::ceil(LabelColumnWidth(width) + LabelGap)));
  margins.setRight(RightMargin());
  return margins;
}

// The chart's own layout leaves the title less than the plot area's width and measures
// it with a document's margins: the lines keep well within it.
QString TScoreChart::ValueAxisTitleFor(qreal width) const {
  const QMargins margins = MarginsFor(width);
  return WrapToWidth(AxisTitle(QString::fromLatin1(ScoreAxisTitle), true), ValueAxis->titleFont(),
                     0.85 * (width - margins.left() - margins.right()) - 16);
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
  // A label's bars share the middle BarWidth of its row, its last set at the top.
  if (barSets_ == 0) return;
  const qreal bar = row * BarWidth / barSets_;
  for (int v = 0; v < valueItems_.size(); ++v) {
    const int label = v / barSets_, set = v % barSets_;
    const qreal middle = plot.top() + label * row + row * (1 - BarWidth) / 2 + (barSets_ - 1 - set + 0.5) * bar;
    const qreal end = plot.left() + plot.width() * std::clamp<qreal>(values_[v], 0, 100) / 100;
    QGraphicsSimpleTextItem* item = valueItems_[v];
    item->setPos(end + ValueLabelGap, middle - item->boundingRect().height() / 2);
  }
}

// In the middle of the chart, wrapped within its width.
void TScoreChart::PlaceEmptyNote() {
  if (!emptyNote_->isVisible()) return;
  const qreal width = std::max<qreal>(100, size().width() - legendSize_.width() - 2 * LegendGap);
  emptyNote_->setTextWidth(-1);
  if (emptyNote_->boundingRect().width() > width) emptyNote_->setTextWidth(width);
  const QRectF box = emptyNote_->boundingRect();
  emptyNote_->setPos((width - box.width()) / 2, (size().height() - box.height()) / 2);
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
