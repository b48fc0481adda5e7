// The regression check between two results files: per benchmark and memory manager
// present in both, the change of the median ticks and of the median memory figure with
// its 95 % bootstrap interval, worse or better only when the whole interval lies
// beyond a threshold.
#pragma once
#include <string>
#include <vector>

#include "results/ScoreModel.h"

constexpr double DefaultComparisonThreshold = 0.05;

enum class TChangeVerdict { Better, Worse, SameWithinNoise };

struct TFigureChange {
  double Before = 0;  // median
  double After = 0;   // median
  double Change = 0;  // After / Before - 1
  double Low = 0;     // the 95 % interval of the change
  double High = 0;
  TChangeVerdict Verdict = TChangeVerdict::SameWithinNoise;
};

struct TPairComparison {
  std::string Benchmark;
  std::string MemoryManager;
  TFigureChange Ticks;   // Worse = slower
  TFigureChange Memory;  // Worse = larger
};

// Judges one figure from the runs of both files.
TFigureChange CompareFigure(const std::vector<std::int32_t>& before, const std::vector<std::int32_t>& after,
                            double threshold);

// Every pair with rows in both models, in the newer model's order. Raises
// EQuillbarError when the two share no pair.
std::vector<TPairComparison> CompareResults(const TScoreModel& before, const TScoreModel& after,
                                            double threshold = DefaultComparisonThreshold);

// "Only in OLD: a, b" and "Only in NEW: c", naming the memory managers with rows in one
// of the two files only (which the comparison leaves out); no line for a side without.
std::vector<std::string> ManagersInOneFileOnly(const TScoreModel& before, const TScoreModel& after,
                                               const std::string& oldName, const std::string& newName);

// One line per pair: "<benchmark> / <manager>: MTicks a -> b (+x %, interval +l to +h %) slower; Mem ...".
std::vector<std::string> ComparisonText(const std::vector<TPairComparison>& pairs, const TRegionalSettings& settings);

// True when a pair got slower or larger beyond the threshold.
bool AnyRegression(const std::vector<TPairComparison>& pairs);

// Loads a results file for the comparison: raises EQuillbarError for a missing file or
// one that holds no result rows, EConvertError for a row that is not readable.
void LoadResultsForComparison(TScoreModel& model, const std::string& fileName);
