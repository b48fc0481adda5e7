#include "ui/LiveByteChart.h"

#include <QBarCategoryAxis>
#include <QBarSet>
#include <QHorizontalBarSeries>
#include <QLegend>
#include <QLineSeries>
#include <QPen>
#include <QValueAxis>
#include <algorithm>
#include <cmath>
#include <optional>

#include "ui/ChartCaptions.h"
#include "ui/ScoreChart.h"

namespace {

QString Q(const std::string& text) { return QString::fromStdString(text); }

const TMemoryPerLiveByte* RatioOf(const std::vector<TMemoryPerLiveByte>& ratios, const std::string& benchmark,
                                  const std::string& manager) {
  for (const TMemoryPerLiveByte& r : ratios)
    if (r.Benchmark == benchmark && r.MemoryManager == manager) return &r;
  return nullptr;
}

}  // namespace

TLiveByteChart::TLiveByteChart() { legend()->setAlignment(Qt::AlignRight); }

void TLiveByteChart::Clear() {
  removeAllSeries();
  for (QAbstractAxis* axis : axes()) {
    removeAxis(axis);
    delete axis;
  }
  Bars = nullptr;
  Floor = nullptr;
  ValueAxis = nullptr;
  labelAxis_ = nullptr;
}

bool TLiveByteChart::Build(const TScoreModel& model, std::size_t group, const std::string& onlyManager,
                           const std::vector<TMemoryPerLiveByte>& ratios) {
  Clear();
  SetChartTitles(*this, QStringLiteral("Memory per live byte"),
                 QStringLiteral("none counted in this group (--live-bytes counts them)"));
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
  // A horizontal bar series draws its first category at the bottom: the first
  // benchmark goes last, so that it is read first.
  std::reverse(benchmarks.begin(), benchmarks.end());
  SetChartTitles(*this, QStringLiteral("Memory per live byte"),
                 MemoryMeasureCaption(model.MemoryMeasure) + QStringLiteral(" peak / peak live bytes, medians"));
  QStringList labels;
  for (const std::string& benchmark : benchmarks) {
    const bool small = std::all_of(ratios.begin(), ratios.end(), [&benchmark](const TMemoryPerLiveByte& r) {
      return r.Benchmark != benchmark || !r.AddressSpace;
    });
    labels << (small ? Q(benchmark) + QStringLiteral(" (n/a: live peak under 1 MB)") : Q(benchmark));
  }
  Bars = new QHorizontalBarSeries;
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
  labelAxis_ = new QBarCategoryAxis;
  labelAxis_->append(labels);
  ValueAxis = new QValueAxis;
  // Few ticks: the chart shares the window with the score bars. 1.0 is always one.
  const double step = highest <= 2 ? 0.25 : highest <= 5 ? 0.5 : std::ceil(highest / 5);
  const double top = std::ceil(highest * 1.05 / step) * step;
  ValueAxis->setRange(0, top);
  ValueAxis->setTickCount(static_cast<int>(std::lround(top / step)) + 1);
  ValueAxis->setLabelFormat(step < 0.5 ? QStringLiteral("%.2f") : step < 1 ? QStringLiteral("%.1f") : QStringLiteral("%.0f"));
  ValueAxis->setTitleText(AxisTitle(QStringLiteral("Peak / live bytes"), false));
  addAxis(labelAxis_, Qt::AlignLeft);
  addAxis(ValueAxis, Qt::AlignBottom);
  Bars->attachAxis(labelAxis_);
  Bars->attachAxis(ValueAxis);
  Floor = new QLineSeries;
  Floor->setName(QStringLiteral("floor (1.0)"));
  Floor->append(1.0, -0.5);
  Floor->append(1.0, static_cast<double>(benchmarks.size()) - 0.5);
  QPen pen(Qt::black);
  pen.setWidth(2);
  pen.setStyle(Qt::DashLine);
  Floor->setPen(pen);
  addSeries(Floor);
  Floor->attachAxis(ValueAxis);
  Floor->attachAxis(labelAxis_);
  legend()->setReverseMarkers(true);  // from the top, as the bars of a benchmark
  EscapeLegendLabels(*this);
  return true;
}

QStringList TLiveByteChart::Labels() const {
  QStringList labels = labelAxis_ == nullptr ? QStringList() : labelAxis_->categories();
  std::reverse(labels.begin(), labels.end());
  return labels;
}

std::vector<double> TLiveByteChart::ValuesFromTop(const QString& manager) const {
  std::vector<double> values;
  if (Bars == nullptr) return values;
  for (const QBarSet* set : Bars->barSets())
    if (set->label() == manager)
      for (int i = set->count() - 1; i >= 0; --i) values.push_back(set->at(i));
  return values;
}
