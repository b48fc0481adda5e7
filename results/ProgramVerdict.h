// The verdict on a user's own program: per manager that replayed its log, the median
// ticks with their interval, the ratio to the best, the peaks of address space and
// resident set, and memory per live byte of the log; best first, as text and JSON.
// Beside it the program's real runs under each manager and how well the replay's
// order predicts theirs.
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
struct TRealRunRow;
// The verdict and the real runs (none when they were skipped) as one document.
std::string ProgramVerdictJson(const std::string& benchmark, const std::vector<TProgramVerdictRow>& rows,
                               std::uint64_t peakLiveBytes, const std::vector<TRealRunRow>& realRuns);

// ---- The real runs ----

// The medians of one manager's real runs of the program, and every exit code seen.
struct TRealRunRow {
  std::string MemoryManager;
  int Runs = 0;
  double WallSeconds = 0;
  double UserSeconds = 0;
  double SystemSeconds = 0;
  double MaxResidentKB = 0;
  std::vector<int> ExitCodes;  // distinct, ascending
};

// The replay's figures and the real runs' of the managers in both, in the replay's
// order: median ticks against user + system time, peak resident against maximum
// resident set; and the two taus of those pairs.
struct TReplayPrediction {
  std::size_t Managers = 0;
  double TimeTau = 0;
  double MemoryTau = 0;
};
TReplayPrediction ReplayPrediction(const std::vector<TRealRunRow>& runs, const std::vector<TProgramVerdictRow>& replay);

// Kendall's tau (tau-a) between two orderings of the same items given as figures (lower
// first): 1 for the same order, -1 for the reverse; 0 for fewer than two items.
double KendallTau(const std::vector<double>& a, const std::vector<double>& b);

// The table of the real runs, the exit codes where they differ between managers, and
// the tau of the replay's order (median ticks, peak resident) against the real runs'
// (processor time, maximum resident set) for the managers in both.
std::vector<std::string> RealRunText(const std::vector<TRealRunRow>& runs,
                                     const std::vector<TProgramVerdictRow>& replay, const TRegionalSettings& settings);
