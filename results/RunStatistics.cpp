#include "results/RunStatistics.h"

#include <algorithm>
#include <cmath>

#include "results/RegionalSettings.h"

// ---- Resampling ----

std::size_t TResampler::Below(std::size_t n) {
  state_ += 0x9e3779b97f4a7c15u;
  std::uint64_t z = state_;
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9u;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebu;
  z ^= z >> 31;
  // The high bits scaled to [0, n): no modulo bias worth a thought for n of a few hundred.
  return static_cast<std::size_t>((static_cast<unsigned __int128>(z) * n) >> 64);
}

double QuantileOfSorted(const std::vector<double>& sorted, double q) {
  const double position = q * static_cast<double>(sorted.size() - 1);
  const std::size_t below = static_cast<std::size_t>(std::floor(position));
  const std::size_t above = std::min(below + 1, sorted.size() - 1);
  const double fraction = position - static_cast<double>(below);
  return sorted[below] + fraction * (sorted[above] - sorted[below]);
}

double MedianOf(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return QuantileOfSorted(values, 0.5);
}

TInterval PercentileInterval(double estimate, std::vector<double> resampled) {
  std::sort(resampled.begin(), resampled.end());
  return {estimate, QuantileOfSorted(resampled, 0.025), QuantileOfSorted(resampled, 0.975)};
}

namespace {

std::vector<double> AsDoubles(const std::vector<std::int32_t>& values) {
  return std::vector<double>(values.begin(), values.end());
}

// Runs in order of value, with the place each had among the runs.
struct TOrderedRuns {
  std::vector<double> Values;        // ascending
  std::vector<std::uint32_t> Places;  // Places[k]: the place of the k-th smallest run
};

TOrderedRuns Ordered(const std::vector<double>& runs) {
  TOrderedRuns ordered;
  ordered.Places.resize(runs.size());
  for (std::uint32_t i = 0; i < runs.size(); ++i) ordered.Places[i] = i;
  std::stable_sort(ordered.Places.begin(), ordered.Places.end(),
                   [&](std::uint32_t a, std::uint32_t b) { return runs[a] < runs[b]; });
  for (const std::uint32_t place : ordered.Places) ordered.Values.push_back(runs[place]);
  return ordered;
}

// The median of a resample of the runs drawn with replacement, place by place. The
// resample's k-th smallest value is found by counting the draws of each place and
// walking the places in order of value: exactly the value that sorting the drawn
// values would put there, without sorting them. counts is scratch space.
double ResampledMedian(const TOrderedRuns& runs, TResampler& resampler, std::vector<std::uint32_t>& counts) {
  const std::size_t n = runs.Values.size();
  counts.assign(n, 0);
  for (std::size_t i = 0; i < n; ++i) ++counts[resampler.Below(n)];
  const double position = 0.5 * static_cast<double>(n - 1);
  const std::size_t below = static_cast<std::size_t>(std::floor(position));
  const std::size_t above = std::min(below + 1, n - 1);
  // The ranks in order of value whose draws hold the resample's ranks below and above.
  std::size_t rank = 0, drawn = counts[runs.Places[0]];
  while (drawn <= below) drawn += counts[runs.Places[++rank]];
  const std::size_t belowRank = rank;
  while (drawn <= above) drawn += counts[runs.Places[++rank]];
  const double fraction = position - static_cast<double>(below);
  return runs.Values[belowRank] + fraction * (runs.Values[rank] - runs.Values[belowRank]);
}

double Change(double before, double after) {
  if (before > 0) return after / before - 1;
  return after > before ? 1 : 0;  // from nothing measurable to something
}

}  // namespace

TInterval MedianInterval(const std::vector<double>& runs) {
  TResampler resampler;
  const TOrderedRuns ordered = Ordered(runs);
  std::vector<double> medians(FigureResamples);
  std::vector<std::uint32_t> counts;
  for (double& median : medians) median = ResampledMedian(ordered, resampler, counts);
  return PercentileInterval(QuantileOfSorted(ordered.Values, 0.5), std::move(medians));
}

TInterval MedianInterval(const std::vector<std::int32_t>& runs) { return MedianInterval(AsDoubles(runs)); }

TInterval MedianChangeInterval(const std::vector<std::int32_t>& before, const std::vector<std::int32_t>& after) {
  const TOrderedRuns old = Ordered(AsDoubles(before)), now = Ordered(AsDoubles(after));
  TResampler resampler;
  std::vector<double> changes(FigureResamples);
  std::vector<std::uint32_t> counts;
  for (double& change : changes) {
    const double oldMedian = ResampledMedian(old, resampler, counts);
    change = Change(oldMedian, ResampledMedian(now, resampler, counts));
  }
  return PercentileInterval(Change(QuantileOfSorted(old.Values, 0.5), QuantileOfSorted(now.Values, 0.5)),
                            std::move(changes));
}

// ---- Scores ----

bool HasRepeatedRuns(const TScoreModel& model) {
  for (const std::vector<TRunFigures>& perBenchmark : model.Runs)
    for (const TRunFigures& cell : perBenchmark)
      if (cell.Ticks.size() > 1) return true;
  return false;
}

namespace {

// The three measures, in the order of the score blocks.
constexpr double TMMScore::*ScoreMeasures[] = {&TMMScore::CombinedScore, &TMMScore::SpeedScore, &TMMScore::MemoryScore};
constexpr TScoreStatistic TScoreStatistics::*StatisticMeasures[] = {&TScoreStatistics::Combined, &TScoreStatistics::Speed,
                                                                   &TScoreStatistics::Memory};

// The resampled values of one set of scores (a group's or a benchmark's), per measure
// and manager, and how often each manager was first.
struct TScoreSamples {
  static constexpr int MeasureCount = 3;
  std::vector<double> Values[MeasureCount];  // [measure][resample * managers + manager]
  std::vector<int> Firsts[MeasureCount];     // [measure][manager]

  explicit TScoreSamples(std::size_t managers) {
    for (std::vector<int>& firsts : Firsts) firsts.assign(managers, 0);
  }

  // One resample's scores; only the managers that take part can be first.
  void Add(const std::vector<TMMScore>& scores, const std::vector<bool>& takesPart) {
    for (int m = 0; m < MeasureCount; ++m) {
      double best = -1;
      for (std::size_t i = 0; i < scores.size(); ++i) {
        const double value = scores[i].*ScoreMeasures[m];
        Values[m].push_back(value);
        if (takesPart[i]) best = std::max(best, value);
      }
      for (std::size_t i = 0; i < scores.size(); ++i)
        if (takesPart[i] && scores[i].*ScoreMeasures[m] >= best * (1 - 1e-12)) ++Firsts[m][i];
    }
  }

  // The statistics of every manager around the model's own scores.
  std::vector<TScoreStatistics> Statistics(const std::vector<TMMScore>& estimates, int resamples) const {
    std::vector<TScoreStatistics> statistics(estimates.size());
    for (std::size_t i = 0; i < estimates.size(); ++i)
      for (int m = 0; m < MeasureCount; ++m) {
        std::vector<double> own;
        for (std::size_t r = i; r < Values[m].size(); r += estimates.size()) own.push_back(Values[m][r]);
        TScoreStatistic& statistic = statistics[i].*StatisticMeasures[m];
        statistic.Interval = PercentileInterval(estimates[i].*ScoreMeasures[m], std::move(own));
        statistic.FirstShare = static_cast<double>(Firsts[m][i]) / resamples;
      }
    return statistics;
  }
};

// The runs of every cell drawn with replacement from its own rows, ticks and memory
// of a row kept together.
std::vector<std::vector<TRunFigures>> ResampledRuns(const std::vector<std::vector<TRunFigures>>& runs,
                                                    TResampler& resampler) {
  std::vector<std::vector<TRunFigures>> drawn(runs.size());
  for (std::size_t i = 0; i < runs.size(); ++i) {
    drawn[i].resize(runs[i].size());
    for (std::size_t k = 0; k < runs[i].size(); ++k) {
      const TRunFigures& cell = runs[i][k];
      for (std::size_t r = 0; r < cell.Ticks.size(); ++r) {
        const std::size_t pick = resampler.Below(cell.Ticks.size());
        drawn[i][k].Ticks.push_back(cell.Ticks[pick]);
        drawn[i][k].Memory.push_back(cell.Memory[pick]);
      }
    }
  }
  return drawn;
}

}  // namespace

TScoreResampling::TScoreResampling(const TScoreModel& model, int resamples) : resamples_(resamples) {
  const std::size_t managers = model.MMNames.size();
  std::vector<TScoreSamples> groups(model.GroupResults.size(), TScoreSamples(managers));
  std::vector<TScoreSamples> benchmarks(model.BenchmarkNames.size(), TScoreSamples(managers));
  const std::vector<bool> everyManager(managers, true);
  TResampler resampler;
  for (int r = 0; r < resamples; ++r) {
    const std::vector<std::vector<TMMScore>> scores = model.ScoresOfRuns(ResampledRuns(model.Runs, resampler));
    for (std::size_t g = 0; g < model.GroupResults.size(); ++g)
      groups[g].Add(model.GroupScores(model.GroupResults[g], scores), everyManager);
    for (std::size_t k = 0; k < model.BenchmarkNames.size(); ++k) {
      std::vector<TMMScore> perManager(managers);
      std::vector<bool> ran(managers);
      for (std::size_t i = 0; i < managers; ++i) {
        perManager[i] = scores[i][k];
        ran[i] = scores[i][k].RunCount > 0;
      }
      benchmarks[k].Add(perManager, ran);
    }
  }
  for (std::size_t g = 0; g < groups.size(); ++g)
    groups_.push_back(groups[g].Statistics(model.GroupResults[g].MMScores, resamples));
  for (std::size_t k = 0; k < benchmarks.size(); ++k) {
    std::vector<TMMScore> estimates(managers);
    for (std::size_t i = 0; i < managers; ++i) estimates[i] = model.Scores.at(i).at(k);
    benchmarks_.push_back(benchmarks[k].Statistics(estimates, resamples));
  }
}

std::string IntervalText(const TRegionalSettings& settings, const TInterval& interval, int decimals) {
  return "[" + FormatFixed(settings, interval.Low, decimals) + "\u2013" + FormatFixed(settings, interval.High, decimals) +
         "]";
}

// ---- Paired ratios ----

namespace {

struct TRatios {
  std::vector<double> Ticks, Memory;
};

// Each member's figure over the round's lowest one; a figure whose lowest is not
// positive gives no ratio.
void AddRound(const TScoreModel& model, const std::vector<TScoreModel::TScoredRow>& round,
              std::vector<std::vector<TRatios>>& ratios) {
  if (round.size() < 2) return;
  const auto add = [&](std::vector<std::int32_t> TRunFigures::*figure, std::vector<double> TRatios::*into) {
    double lowest = 0;
    for (std::size_t n = 0; n < round.size(); ++n) {
      const double value = (model.Runs[round[n].MM][round[n].Benchmark].*figure)[round[n].Run];
      lowest = n == 0 ? value : std::min(lowest, value);
    }
    if (lowest <= 0) return;
    for (const TScoreModel::TScoredRow& row : round)
      (ratios[row.MM][row.Benchmark].*into).push_back((model.Runs[row.MM][row.Benchmark].*figure)[row.Run] / lowest);
  };
  add(&TRunFigures::Ticks, &TRatios::Ticks);
  add(&TRunFigures::Memory, &TRatios::Memory);
}

TInterval RatioInterval(const std::vector<double>& ratios) {
  if (ratios.empty()) return {};
  if (static_cast<int>(ratios.size()) < MinimumRunsForInterval) {
    const double median = MedianOf(ratios);
    return {median, median, median};
  }
  return MedianInterval(ratios);
}

}  // namespace

std::vector<TPairedRatio> PairedRatios(const TScoreModel& model) {
  std::vector<std::vector<TRatios>> ratios(model.MMNames.size(), std::vector<TRatios>(model.BenchmarkNames.size()));
  std::vector<TScoreModel::TScoredRow> round;
  for (const TScoreModel::TScoredRow& row : model.ScoredRows) {
    const bool joins = !round.empty() && round.front().Benchmark == row.Benchmark &&
                       std::none_of(round.begin(), round.end(),
                                    [&row](const TScoreModel::TScoredRow& member) { return member.MM == row.MM; });
    if (!joins) {
      AddRound(model, round, ratios);
      round.clear();
    }
    round.push_back(row);
  }
  AddRound(model, round, ratios);

  std::vector<TPairedRatio> pairs;
  for (std::size_t k = 0; k < model.BenchmarkNames.size(); ++k)
    for (std::size_t i = 0; i < model.MMNames.size(); ++i) {
      const TRatios& cell = ratios[i][k];
      if (cell.Ticks.size() < 2) continue;
      pairs.push_back({model.BenchmarkNames[k], model.MMNames[i], static_cast<int>(cell.Ticks.size()),
                       RatioInterval(cell.Ticks), RatioInterval(cell.Memory)});
    }
  return pairs;
}
