/*
 * Groups the runs of scaling benchmarks by work, then by memory manager, and reduces the runs at
 * one thread count to a median and a call rate. ThreadScalingWorks walks the benchmark registry
 * and looks up the matching runs in the score model by benchmark name; ThreadScalingTable lays its
 * result out as text. Points keep the registry's order, so rising thread counts depend on how the
 * benchmarks are registered.
 */
#include "results/ThreadScaling.h"

#include <algorithm>
#include <cstdio>
#include <map>

#include "results/RunSpread.h"

std::vector<TScalingWork> ThreadScalingWorks(const TScoreModel& model, double ticksPerSecond) {
  // The works and their points in registry order, so that thread counts rise.
  std::vector<TScalingWork> works;
  for (NativeInt r = 0; r < BenchmarkRegistry.Length(); ++r) {
    const std::optional<TScalingPoint> point = BenchmarkRegistry[r]->GetScalingPoint();
    if (!point) continue;
    // The registry and the model number benchmarks differently. The name links them, and k is the
    // model's index, the one Runs is addressed with.
    const auto name = std::find(model.BenchmarkNames.begin(), model.BenchmarkNames.end(),
                                BenchmarkRegistry[r]->GetBenchmarkName());
    if (name == model.BenchmarkNames.end()) continue;
    const std::size_t k = static_cast<std::size_t>(name - model.BenchmarkNames.begin());
    auto work = std::find_if(works.begin(), works.end(), [&](const TScalingWork& w) { return w.Work == point->Work; });
    // insert may move the vector's elements, so work must take the iterator it returns. The same
    // holds for curve below.
    if (work == works.end()) work = works.insert(works.end(), TScalingWork{point->Work, {}});
    for (std::size_t i = 0; i < model.MMNames.size(); ++i) {
      const std::vector<std::int32_t>& ticks = model.Runs[i][k].Ticks;
      // No runs means no point, so a curve can have gaps in its thread counts.
      if (ticks.empty()) continue;
      auto curve = std::find_if(work->Curves.begin(), work->Curves.end(),
                                [&](const TScalingCurve& c) { return c.MemoryManager == model.MMNames[i]; });
      if (curve == work->Curves.end()) curve = work->Curves.insert(work->Curves.end(), {model.MMNames[i], {}});
      TScalingPointFigures figures;
      figures.Threads = point->Threads;
      figures.Runs = static_cast<int>(ticks.size());
      figures.MedianMTicks = SpreadOf(ticks).Median;
      // One MTick is 1048576 ticks. A median of 3000 at 3000000000 ticks per second is 1.048576 s,
      // and 10000000 operations in that time are about 9.54 million calls per second.
      const double seconds = figures.MedianMTicks * 1048576.0 / ticksPerSecond;
      figures.CallsPerSecond = seconds > 0 ? static_cast<double>(point->Operations) / seconds : 0;
      curve->Points.push_back(figures);
    }
  }
  // Managers in the model's order, whatever benchmark they ran first.
  for (TScalingWork& work : works)
    std::sort(work.Curves.begin(), work.Curves.end(), [&](const TScalingCurve& a, const TScalingCurve& b) {
      // Compares positions in MMNames; the curves took their names from that list, so both
      // searches succeed.
      return std::find(model.MMNames.begin(), model.MMNames.end(), a.MemoryManager) <
             std::find(model.MMNames.begin(), model.MMNames.end(), b.MemoryManager);
    });
  return works;
}

bool HasThreadScalingRuns(const TScoreModel& model) {
  // Asks the benchmark classes of the model alone, without the registry walk or the medians.
  return std::any_of(model.BenchmarkClasses.begin(), model.BenchmarkClasses.end(),
                     [](const TBenchmarkClass* c) { return c->GetScalingPoint().has_value(); });
}

std::vector<std::string> ThreadScalingTable(const TScoreModel& model, double ticksPerSecond) {
  std::vector<std::string> lines;
  for (const TScalingWork& work : ThreadScalingWorks(model, ticksPerSecond)) {
    // The columns are the union of the thread counts of this work's managers, sorted here because
    // a manager with gaps can add a smaller count late.
    std::vector<int> counts;
    // Starting at the heading's own length also keeps width - 7 below from wrapping under zero.
    std::size_t width = 7;  // "Manager"
    for (const TScalingCurve& curve : work.Curves) {
      width = std::max(width, curve.MemoryManager.size());
      for (const TScalingPointFigures& p : curve.Points)
        if (std::find(counts.begin(), counts.end(), p.Threads) == counts.end()) counts.push_back(p.Threads);
    }
    std::sort(counts.begin(), counts.end());
    lines.push_back("");
    lines.push_back("Thread scaling: " + work.Work +
                    ", million calls per second at each thread count (median MTicks, runs)");
    std::string heading = "Manager" + std::string(width - 7, ' ');
    for (int threads : counts) {
      char cell[32];
      // 22 is the width of a full cell: 8 for the rate, a blank, and 13 for the bracket with
      // median and runs. Change the three formats together, or the columns no longer line up.
      std::snprintf(cell, sizeof cell, "%22d", threads);
      heading += cell;
    }
    lines.push_back(heading);
    for (const TScalingCurve& curve : work.Curves) {
      std::string line = curve.MemoryManager + std::string(width - curve.MemoryManager.size(), ' ');
      for (int threads : counts) {
        const auto p = std::find_if(curve.Points.begin(), curve.Points.end(),
                                    [threads](const TScalingPointFigures& f) { return f.Threads == threads; });
        char cell[64];
        if (p == curve.Points.end())
          std::snprintf(cell, sizeof cell, "%22s", "-");
        else
          std::snprintf(cell, sizeof cell, "%8.2f (%7.0f, %2d)", p->CallsPerSecond / 1e6, p->MedianMTicks, p->Runs);
        line += cell;
      }
      lines.push_back(line);
    }
  }
  return lines;
}
