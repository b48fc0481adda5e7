// The long runs' figures of the results file: for every benchmark and memory manager,
// the medians of the resident slope, the final over the median resident set and the
// live bytes at the end, over the rows that have them; and the live peak that a
// benchmark counted itself, for the memory per live byte.
#pragma once
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "framework/LiveBytesEntryPoints.h"
#include "results/ScoreModel.h"

struct TLongRunMedians {
  std::string Benchmark;
  std::string MemoryManager;
  int Runs = 0;
  double ResidentSlope = 0;  // KB per minute
  double FinalToMedianResident = 0;
  double LiveAtEndKB = 0;
};

// In the model's benchmark order, then its manager order.
std::vector<TLongRunMedians> LongRunMedians(const TScoreModel& model);

// The table: a heading, a column line, one line per pair; no lines when no row has
// the figures.
std::vector<std::string> LongRunTable(const TScoreModel& model);

// The largest live peak that each benchmark's rows hold (it does not depend on the
// manager), for the benchmarks whose rows hold one; found in one pass over the rows.
using TRowLivePeaks = std::vector<std::pair<std::string, TLiveBytes>>;
TRowLivePeaks LivePeaksOfRows(const TScoreModel& model);
// The benchmark's entry of peaks, or nothing.
std::optional<TLiveBytes> LivePeakOf(const TRowLivePeaks& peaks, const std::string& benchmark);
// LivePeakOf(LivePeaksOfRows(model), benchmark).
std::optional<TLiveBytes> LivePeakOfRows(const TScoreModel& model, const std::string& benchmark);
