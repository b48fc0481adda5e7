/*
 * Judges each benchmark and manager pair that two score models share by the interval of the
 * change, not by the medians alone. LoadResultsForComparison fills a model; CompareResults then
 * matches the names of two such models and hands each pair's runs to CompareFigure, once for ticks
 * and once for memory. The resulting pairs feed ComparisonText for printing and AnyRegression for
 * a yes or no. Names are matched with the newer model's regional settings throughout.
 */
#include "results/ResultsComparison.h"

#include <algorithm>

#include "platform/Errors.h"
#include "platform/Files.h"
#include "results/RunSpread.h"
#include "results/RunStatistics.h"

TFigureChange CompareFigure(const std::vector<std::int32_t>& before, const std::vector<std::int32_t>& after,
                            double threshold) {
  const TInterval interval = MedianChangeInterval(before, after);
  TFigureChange change;
  // The two medians are there for display; the verdict rests on the interval alone.
  change.Before = SpreadOf(before).Median;
  change.After = SpreadOf(after).Median;
  change.Change = interval.Estimate;
  change.Low = interval.Low;
  change.High = interval.High;
  // The whole interval has to lie past the threshold, and touching it is not enough. With 0.05, an
  // interval of 0.06 to 0.12 is Worse, while 0.02 to 0.12 keeps the default SameWithinNoise even
  // if the estimate is 0.08.
  if (change.Low > threshold) change.Verdict = TChangeVerdict::Worse;
  else if (change.High < -threshold) change.Verdict = TChangeVerdict::Better;
  return change;
}

std::vector<TPairComparison> CompareResults(const TScoreModel& before, const TScoreModel& after, double threshold) {
  const TRegionalSettings& settings = after.Settings();
  // Gives the index of a name, or -1 when it is absent; hence the signed result, which is cast
  // back only after that test.
  const auto find = [&settings](const std::vector<std::string>& names, const std::string& name) -> std::ptrdiff_t {
    for (std::size_t i = 0; i < names.size(); ++i)
      if (settings.CompareText(names[i], name) == 0) return static_cast<std::ptrdiff_t>(i);
    return -1;
  };
  std::vector<TPairComparison> pairs;
  for (std::size_t k = 0; k < after.BenchmarkNames.size(); ++k) {
    const std::ptrdiff_t oldK = find(before.BenchmarkNames, after.BenchmarkNames[k]);
    if (oldK < 0) continue;
    for (std::size_t i = 0; i < after.MMNames.size(); ++i) {
      const std::ptrdiff_t oldI = find(before.MMNames, after.MMNames[i]);
      if (oldI < 0) continue;
      // Runs is indexed by manager first, then by benchmark. The two models may order their names
      // differently, so each side needs its own indexes.
      const TRunFigures& old = before.Runs.at(static_cast<std::size_t>(oldI)).at(static_cast<std::size_t>(oldK));
      const TRunFigures& now = after.Runs.at(i).at(k);
      // A manager and a benchmark can both be known without a run of the two together; such a pair
      // is dropped.
      if (old.Ticks.empty() || now.Ticks.empty()) continue;
      pairs.push_back({after.BenchmarkNames[k], after.MMNames[i], CompareFigure(old.Ticks, now.Ticks, threshold),
                       CompareFigure(old.Memory, now.Memory, threshold)});
    }
  }
  // Without this, an empty result would pass for a comparison free of regressions, since
  // AnyRegression is false for no pairs.
  if (pairs.empty())
    throw EQuillbarError("The two results files share no benchmark of the same memory manager; nothing to compare");
  return pairs;
}

std::vector<std::string> ManagersInOneFileOnly(const TScoreModel& before, const TScoreModel& after,
                                               const std::string& oldName, const std::string& newName) {
  const TRegionalSettings& settings = after.Settings();
  const auto missingFrom = [&settings](const std::vector<std::string>& names, const std::vector<std::string>& others) {
    std::string list;
    for (const std::string& name : names) {
      bool found = false;
      for (const std::string& other : others) found = found || settings.CompareText(name, other) == 0;
      if (!found) list += (list.empty() ? "" : ", ") + name;
    }
    return list;
  };
  std::vector<std::string> lines;
  const std::string oldOnly = missingFrom(before.MMNames, after.MMNames);
  const std::string newOnly = missingFrom(after.MMNames, before.MMNames);
  if (!oldOnly.empty()) lines.push_back("Only in " + oldName + ": " + oldOnly);
  if (!newOnly.empty()) lines.push_back("Only in " + newName + ": " + newOnly);
  return lines;
}

namespace {

// A negative number brings its own minus sign, so only the plus has to be added; 0 prints as +0.0.
std::string Signed(const TRegionalSettings& settings, double percent) {
  return (percent >= 0 ? "+" : "") + FormatFixed(settings, percent, 1);
}

std::string FigureText(const TRegionalSettings& settings, const char* name, const TFigureChange& change,
                       const char* better, const char* worse) {
  // Whole medians print without decimals and others with one: 120 stays 120, and 120.5 keeps its
  // half.
  const auto figure = [&settings](double value) {
    return FormatFixed(settings, value, value == static_cast<double>(static_cast<long long>(value)) ? 0 : 1);
  };
  const char* verdict = change.Verdict == TChangeVerdict::Better  ? better
                        : change.Verdict == TChangeVerdict::Worse ? worse
                                                                  : "same within noise";
  return std::string(name) + " " + figure(change.Before) + " -> " + figure(change.After) + " (" +
         Signed(settings, change.Change * 100) + " %, interval " + Signed(settings, change.Low * 100) + " to " +
         Signed(settings, change.High * 100) + " %) " + verdict;
}

}  // namespace

std::vector<std::string> ComparisonText(const std::vector<TPairComparison>& pairs, const TRegionalSettings& settings) {
  std::vector<std::string> lines;
  for (const TPairComparison& pair : pairs)
    lines.push_back(pair.Benchmark + " / " + pair.MemoryManager + ": " +
                    FigureText(settings, "MTicks", pair.Ticks, "faster", "slower") + "; " +
                    FigureText(settings, "Mem", pair.Memory, "smaller", "larger"));
  return lines;
}

bool AnyRegression(const std::vector<TPairComparison>& pairs) {
  return std::any_of(pairs.begin(), pairs.end(), [](const TPairComparison& pair) {
    return pair.Ticks.Verdict == TChangeVerdict::Worse || pair.Memory.Verdict == TChangeVerdict::Worse;
  });
}

void LoadResultsForComparison(TScoreModel& model, const std::string& fileName) {
  // Tested before loading, so that a missing file and a directory each get a message of their own.
  if (!FileExists(fileName))
    throw EQuillbarError("The results file '" + fileName +
                         (PathExists(fileName) ? "' is not a regular file" : "' does not exist"));
  model.LoadResultsFile(fileName);
  if (model.BenchmarkNames.empty())
    throw EQuillbarError("'" + fileName + "' holds no benchmark results (is it a results file?)");
}
