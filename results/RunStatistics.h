// Statistics of repeated runs, computed from the rows when shown: medians with their
// 95 % percentile-bootstrap intervals, the score model's scores with intervals and the
// share of resamples in which each manager ranks first, the paired ratios of runs made
// in rounds, and the interval of the change between two sets of runs. Every resampling
// starts from the same fixed seed, so the same file always gives the same intervals.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "results/ScoreModel.h"

constexpr std::uint64_t ResamplingSeed = 0x51ee7b007u;
// Resamples of one figure's median, and of the whole score model.
constexpr int FigureResamples = 4000;
constexpr int ScoreResamples = 1000;
// Fewer runs of a figure give no interval.
constexpr int MinimumRunsForInterval = 3;

// A deterministic generator of resampling draws (splitmix64).
class TResampler {
 public:
  explicit TResampler(std::uint64_t seed = ResamplingSeed) : state_(seed) {}
  // Uniform in [0, n), n > 0.
  std::size_t Below(std::size_t n);

 private:
  std::uint64_t state_;
};

// Quantile q of sorted values (at least one), interpolating linearly between neighbours.
double QuantileOfSorted(const std::vector<double>& sorted, double q);
double MedianOf(std::vector<double> values);

// An estimate and the bounds of its 95 % interval.
struct TInterval {
  double Estimate = 0;
  double Low = 0;
  double High = 0;
  // Within a tolerance: intervals that look the same when printed overlap.
  bool Overlaps(const TInterval& other, double within = 0) const {
    return Low <= other.High + within && other.Low <= High + within;
  }
};

// The 2.5 % and 97.5 % quantiles of the resampled values around the estimate.
TInterval PercentileInterval(double estimate, std::vector<double> resampled);

// The median of the runs and its percentile-bootstrap interval (at least one run).
TInterval MedianInterval(const std::vector<std::int32_t>& runs);
TInterval MedianInterval(const std::vector<double>& runs);

// The change of the median from before to after (after / before - 1; 1 from a zero
// median to a larger one, 0 from zero to zero) and its bootstrap interval, each set
// resampled on its own. Both sets hold at least one run.
TInterval MedianChangeInterval(const std::vector<std::int32_t>& before, const std::vector<std::int32_t>& after);

// ---- Scores ----

// One score of one manager: its interval and the share of resamples where it ranks
// first (no other manager above it).
struct TScoreStatistic {
  TInterval Interval;
  double FirstShare = 0;
};
struct TScoreStatistics {
  TScoreStatistic Combined, Speed, Memory;
};

// True when some manager has more than one row of some benchmark.
bool HasRepeatedRuns(const TScoreModel& model);

// The score model recomputed on resamples of the rows of every benchmark and manager
// (each cell drawn with replacement from its own rows), for every group and benchmark.
class TScoreResampling {
 public:
  explicit TScoreResampling(const TScoreModel& model, int resamples = ScoreResamples);
  int Resamples() const { return resamples_; }
  // The statistics of group g (an index of GroupResults) and of benchmark k for a manager.
  const TScoreStatistics& Group(std::size_t group, std::size_t mm) const { return groups_.at(group).at(mm); }
  const TScoreStatistics& Benchmark(std::size_t benchmark, std::size_t mm) const {
    return benchmarks_.at(benchmark).at(mm);
  }

 private:
  int resamples_;
  std::vector<std::vector<TScoreStatistics>> groups_;      // [group][memory manager]
  std::vector<std::vector<TScoreStatistics>> benchmarks_;  // [benchmark][memory manager]
};

// "[97.8–100.0]"
std::string IntervalText(const TRegionalSettings& settings, const TInterval& interval, int decimals = 1);

// ---- Paired ratios ----

// The runs made in rounds: a round of a benchmark is a stretch of consecutive rows of
// the file for that benchmark, each of another manager, at least two. A manager's
// ratio in a round is its figure over the round's best (lowest) one.
struct TPairedRatio {
  std::string Benchmark;
  std::string MemoryManager;
  int Rounds = 0;
  TInterval Ticks;   // of the ratios; no bounds below MinimumRunsForInterval rounds
  TInterval Memory;
};
// Every manager and benchmark with at least two rounds, in the model's benchmark
// order, then its manager order.
std::vector<TPairedRatio> PairedRatios(const TScoreModel& model);
