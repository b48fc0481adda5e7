// The spread of repeated runs: for every benchmark and memory manager of a score model
// with several rows, the run count, the quartiles of the ticks and of the memory
// figure, max/min - 1 and, from three runs on, the median's 95 % interval; with the
// paired ratios of runs made in rounds; as a text table, as JSON, and in the score
// reports.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "results/MemoryPerLiveByte.h"
#include "results/RunStatistics.h"
#include "results/ScoreModel.h"

// A spread above this is marked as noisy.
constexpr double NoisySpread = 0.05;

// Order statistics of one figure over the runs of a pair. Quartiles by linear
// interpolation between the sorted values; Spread is Max / Min - 1 (0 when Min is not
// positive, where no ratio exists).
struct TFigureSpread {
  double Min = 0;
  double LowerQuartile = 0;
  double Median = 0;
  double UpperQuartile = 0;
  double Max = 0;
  double Spread = 0;
  bool HasInterval = false;  // from MinimumRunsForInterval runs on
  TInterval MedianInterval;
  bool Noisy() const { return Spread > NoisySpread; }
};
// Of at least one value.
TFigureSpread SpreadOf(std::vector<std::int32_t> values);

struct TRunSpread {
  std::string Benchmark;
  std::string MemoryManager;
  int Runs = 0;
  TFigureSpread Ticks;
  TFigureSpread Memory;
};

// One entry per benchmark and manager with at least minimumRuns rows, in the model's
// benchmark order, then its manager order.
std::vector<TRunSpread> RunSpreads(const TScoreModel& model, int minimumRuns = 2);

// A figure of the runs as the table shows it: whole figures without decimals, a
// median between two runs with its half.
std::string RunFigureText(const TRegionalSettings& settings, double value, int width = 0);

// The table of every pair with at least two rows: a heading line and one line per
// pair; a figure whose spread exceeds NoisySpread carries a "*", explained in a last
// line; then the paired ratios, when rows were made in rounds. No lines when no pair
// has two rows.
std::vector<std::string> RunSpreadTable(const TScoreModel& model);

// The same pairs as a JSON document (an array of objects), for scripts; a figure with
// an interval carries "interval": [low, high], a pair made in rounds "pairedRatio", a
// pair among ratios "perLiveByte" ({"livePeakBytes", "memory", "resident"}, the ratios
// null under the smallest live peak).
std::string RunSpreadJson(const TScoreModel& model, const std::vector<TMemoryPerLiveByte>& ratios = {});

// ", Runs = N, MTicks min/median/max = a/b/c (spread x %), Mem min/median/max = ..."
// for a pair with at least two rows, with " *" after a noisy spread; empty otherwise.
std::string RunSpreadColumns(const TScoreModel& model, std::size_t mm, std::size_t benchmark);
