// The verdict on a user's own program: per manager that replayed its log, the median
// ticks with their interval, the ratio to the best, the peaks of address space and
// resident set, and memory per live byte of the log; best first, as text and JSON.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "results/RunStatistics.h"
#include "results/ScoreModel.h"

struct TProgramVerdictRow {
  std::string MemoryManager;
  int Runs = 0;
  TInterval Ticks;           // median; bounds from MinimumRunsForInterval runs on
  double RelativeToBest = 1;
  double PeakAddressSpaceKB = 0;  // medians
  double PeakResidentKB = 0;      // 0 when the rows have no resident figure
  // The peaks per byte that the log keeps live at its peak (0 without live bytes).
  double AddressSpacePerLiveByte = 0;
  double ResidentPerLiveByte = 0;
};

// The rows of the benchmark in the results file, fastest median first. addressSpace
// and resident are the same file scored by each measure; peakLiveBytes comes from the
// log. Managers without a row of the benchmark are left out.
std::vector<TProgramVerdictRow> ProgramVerdict(const TScoreModel& addressSpace, const TScoreModel& resident,
                                               const std::string& benchmark, std::uint64_t peakLiveBytes);

std::vector<std::string> ProgramVerdictText(const std::vector<TProgramVerdictRow>& rows,
                                            const TRegionalSettings& settings);
std::string ProgramVerdictJson(const std::string& benchmark, const std::vector<TProgramVerdictRow>& rows,
                               std::uint64_t peakLiveBytes);
