// How close each manager comes to the floor: the median peak address space and
// resident set of its runs over the benchmark's peak live bytes (1.0 is the limit; a
// resident ratio below it means the benchmark never touched all it asked for).
#pragma once
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "framework/LiveBytesEntryPoints.h"
#include "results/ScoreModel.h"

// The live bytes of a benchmark by its name, or nothing.
using TLiveBytesOf = std::function<std::optional<TLiveBytes>(const std::string&)>;

// Below this live peak a benchmark's work is threads, not memory: no ratio is given.
constexpr std::int64_t SmallestLivePeakBytes = std::int64_t{1} << 20;

struct TMemoryPerLiveByte {
  std::string Benchmark;
  std::string MemoryManager;
  int Runs = 0;
  std::int64_t LivePeakBytes = 0;
  std::optional<double> AddressSpace;  // median Mem / live peak; none for a small live peak
  std::optional<double> Resident;      // median Res / live peak
};

// One entry per benchmark and manager whose rows have both peaks and whose benchmark
// has live bytes (liveOf gives them, else the live peak its rows hold), in the model's
// order.
std::vector<TMemoryPerLiveByte> MemoryPerLiveBytes(const TScoreModel& model, const TLiveBytesOf& liveOf);

// The ratios as a table: a heading, a column line, one line per pair ("n/a" for a small
// live peak); no lines when there is no pair.
std::vector<std::string> MemoryPerLiveByteTable(const TScoreModel& model,
                                                const std::vector<TMemoryPerLiveByte>& ratios);
