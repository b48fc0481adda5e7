#include "ui/LiveByteChart.h"

#include <QBarCategoryAxis>
#include <QFontMetricsF>
#include <QTextDocument>
#include <cmath>
#include <QBarSet>
#include <QHorizontalBarSeries>
#include <QLegend>
#include <QLineSeries>
#include <QPen>
#include <QValueAxis>
#include <algorithm>
#include <optional>

#include "ui/ChartCaptions.h"
#include "ui/ScoreChart.h"

namespace {

QString Q(const std::string& text) { return QString::fromStdString(text); }

// A benchmark's label wraps at words within this width rather than being cut.
constexpr qreal LabelWidth = 110;
// Each bar at least this thick, in the middle BarWidth of its row, and the ticks the
// narrow value axis has room for.
constexpr qreal MinimumBarThickness = 5;
constexpr qreal BarWidth = 0.8;
constexpr int MostSteps = 4;
// The value axis's title breaks into lines of at most this width.
constexpr qreal TitleWidth = 120;

const TMemoryPerLiveByte* RatioOf(const std::vector<TMemoryPerLiveByte>& ratios, const std::string& benchmark,
                                  const std::string& manager) {
  for (const TMemoryPerLiveByte& r : ratios)
    if (r.Benchmark == benchmark && r.MemoryManager == manager) return &r;
  return nullptr;
}

}  // namespace

// No legend: beside the score chart a row of entries under this narrow chart was cut to
// "tc..."; the bars keep the managers' colours of the score chart's legend, and the
// subtitle names the line.
// The two axes stay from one build to the next: a removed axis leaves its texts in the
// scene until the event loop deletes them.
TLiveByteChart::TLiveByteChart() {
  legend()->hide();
  labelAxis_ = new QBarCategoryAxis;
  labelAxis_->setTruncateLabels(false);
  labelAxis_->setReverse(true);  // the first benchmark at the top
  ValueAxis = new QValueAxis;
  // On as many lines as the narrow chart beside the bars needs.
  ValueAxis->setTitleText(
      WrapToWidth(AxisTitle(QStringLiteral("Peak memory per live byte"), false), ValueAxis->titleFont(), TitleWidth));
  ValueAxis->setTruncateLabels(false);
  addAxis(labelAxis_, Qt::AlignLeft);
  addAxis(ValueAxis, Qt::AlignBottom);
  Clear();
}

void TLiveByteChart::Clear() {
  removeAllSeries();
  Bars = nullptr;
  Floor = nullptr;
  labelAxis_->clear();
  labelAxis_->setVisible(false);
  ValueAxis->setVisible(false);
  labels_.clear();
}

bool TLiveByteChart::Build(const TScoreModel& model, std::size_t group, const std::string& onlyManager,
                           const std::vector<TMemoryPerLiveByte>& ratios) {
  Clear();
  SetChartTitles(*this, QStringLiteral("Memory per live byte"),
                 QStringLiteral("No benchmark of this group has counted live bytes:\n--live-bytes NAME counts them"));
  if (group >= model.GroupResults.size()) return false;
  const bool resident = model.MemoryMeasure == TMemoryMeasure::Resident;
  // The group's benchmarks with live bytes, in the model's order.
  std::vector<std::string> benchmarks;
  for (std::size_t k = 0; k < model.BenchmarkNames.size(); ++k) {
    const std::string& name = model.BenchmarkNames[k];
    if (!model.IsGroupMember(model.GroupResults[group], k)) continue;
    if (std::any_of(ratios.begin(), ratios.end(), [&name](const TMemoryPerLiveByte& r) { return r.Benchmark == name; }))
      benchmarks.push_back(name);
  }
  if (benchmarks.empty()) return false;
  // Short lines: the chart stands narrow beside the bars.
  SetChartTitles(*this, QStringLiteral("Memory per live byte"),
                 QStringLiteral("%1\nMemory measure: %2\nmedian peak over peak live bytes\n"
                                "dashed: 1.0, the live bytes · colours as in the scores")
                     .arg(Q(model.GroupResults[group].GroupName), QString::fromLatin1(MemoryMeasureName(model.MemoryMeasure))));
  QStringList labels;
  for (const std::string& benchmark : benchmarks) {
    const bool small = std::all_of(ratios.begin(), ratios.end(), [&benchmark](const TMemoryPerLiveByte& r) {
      return r.Benchmark != benchmark || !r.AddressSpace;
    });
    labels << (small ? Q(benchmark) + QStringLiteral(" (n/a: live peak under 1 MB)") : Q(benchmark));
  }
  Bars = new QHorizontalBarSeries;
  Bars->setBarWidth(BarWidth);
  double highest = 1;
  for (const std::string& manager : model.MMNames) {
    if (!onlyManager.empty() && manager != onlyManager) continue;
    auto* set = new QBarSet(Q(manager));
    set->setColor(ManagerColour(manager));  // each manager keeps its colour
    bool any = false;
    for (const std::string& benchmark : benchmarks) {
      const TMemoryPerLiveByte* r = RatioOf(ratios, benchmark, manager);
      const std::optional<double> value = r == nullptr ? std::nullopt : resident ? r->Resident : r->AddressSpace;
      set->append(value.value_or(0));
      any = any || value.has_value();
      highest = std::max(highest, value.value_or(0));
    }
    if (any)
      Bars->append(set);
    else
      delete set;
  }
  addSeries(Bars);
  labels_ = labels;
  // Rich text: names escaped, long ones on more lines.
  for (const QString& label : labels) labelAxis_->append(WrapToWidth(label, labelAxis_->labelsFont(), LabelWidth));
  labelAxis_->setVisible(true);
  ValueAxis->setVisible(true);
  SetRoundRange(*ValueAxis, highest, MostSteps);
  Bars->attachAxis(labelAxis_);
  Bars->attachAxis(ValueAxis);
  Floor = new QLineSeries;
  Floor->setName(QStringLiteral("1.0: the live bytes, the floor"));
  Floor->append(1.0, -0.5);
  Floor->append(1.0, static_cast<double>(benchmarks.size()) - 0.5);
  QPen pen(Qt::black);
  pen.setWidth(2);
  pen.setStyle(Qt::DashLine);
  Floor->setPen(pen);
  addSeries(Floor);
  Floor->attachAxis(ValueAxis);
  Floor->attachAxis(labelAxis_);
  return true;
}

QStringList TLiveByteChart::Labels() const { return labels_; }

// The rows as tall as the most wrapped label or the bars need; above them the titles,
// below the value axis's labels and title, around them the chart's margins.
int TLiveByteChart::PreferredHeight(int width) const {
  if (labels_.isEmpty()) return 0;
  const QFontMetricsF labels(labelAxis_->labelsFont());
  int lines = 1;
  for (const QString& label : labelAxis_->categories()) lines = std::max(lines, int(label.count(QStringLiteral("<br>"))) + 1);
  const qreal row = std::max(lines * labels.lineSpacing() + 4, Bars->count() * MinimumBarThickness / BarWidth);
  QTextDocument title;
  title.setDefaultFont(titleFont());
  title.setHtml(this->title());
  title.setTextWidth(width);
  const int titleLines = int(ValueAxis->titleText().count(QStringLiteral("<br>"))) + 1;
  const qreal overhead = title.size().height() + 2 * labels.height() + titleLines * QFontMetricsF(ValueAxis->titleFont()).lineSpacing() +
                         margins().top() + margins().bottom() + 40;
  return static_cast<int>(std::ceil(labels_.size() * row + overhead));
}
