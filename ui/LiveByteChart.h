// The "Memory per live byte" chart of the graphs window: for the benchmarks of one
// group, one bar per memory manager with its median peak over the benchmark's peak
// live bytes (the measure the scores use: address space or resident set), and a line
// at 1.0, the floor no manager can go below.
#pragma once
#include <QChart>
#include <QStringList>
#include <string>
#include <vector>

#include "results/MemoryPerLiveByte.h"
#include "results/ScoreModel.h"

class QBarCategoryAxis;
class QHorizontalBarSeries;
class QLineSeries;
class QValueAxis;

class TLiveByteChart : public QChart {
  Q_OBJECT

 public:
  TLiveByteChart();

  // Rebuilds the bars of the group's benchmarks that have live bytes (ratios), of
  // every manager or only of onlyManager. A benchmark under the smallest live peak has
  // no bars and says "n/a" in its label. False when no benchmark of the group has
  // live bytes: the chart is then empty and its title says how to count them.
  bool Build(const TScoreModel& model, std::size_t group, const std::string& onlyManager,
             const std::vector<TMemoryPerLiveByte>& ratios);

  // The benchmark labels from the top.
  QStringList Labels() const;
  // The height at which every label has its rows' room at this width.
  int PreferredHeight(int width) const;

  QHorizontalBarSeries* Bars = nullptr;
  QLineSeries* Floor = nullptr;  // the reference line at 1.0
  QValueAxis* ValueAxis = nullptr;  // hidden while the chart is empty

 private:
  void Clear();

  QBarCategoryAxis* labelAxis_ = nullptr;
  QStringList labels_;
};
