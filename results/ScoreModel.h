// The score model: reads the results file and ranks the memory managers per benchmark
// and per group of benchmarks by speed, memory and a combined score, each scaled so
// that the best manager gets 100. The graphs window carries one; the reports use it.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "framework/BenchmarkClassUnit.h"
#include "results/RegionalSettings.h"

// One memory manager's scores for one benchmark or one group.
struct TMMScore {
  std::int32_t RunCount = 0;  // rows averaged in; 0 = not run; always 0 in groups
  double SpeedScore = 0;
  double MemoryScore = 0;
  double CombinedScore = 0;
};

// A set of categories, bit i for category i.
using TBenchmarkCategories = std::uint16_t;
static_assert(CategoryCount <= 8 * sizeof(TBenchmarkCategories), "every category needs its bit");
constexpr TBenchmarkCategories CategoryBit(TBenchmarkCategory category) {
  return static_cast<TBenchmarkCategories>(1u << category);
}

struct TBenchmarkGroupResult {
  std::string GroupName;
  TBenchmarkCategories Categories = 0;
  const TBenchmarkClass* BenchmarkClass = nullptr;  // one-benchmark groups only
  // The group "Your programs": the replays of the users' own logs, weighed alike. They
  // belong to no other group.
  bool Programs = false;
  std::vector<TMMScore> MMScores;  // one per entry of MMNames
};
using TBenchmarkGroupResults = std::vector<TBenchmarkGroupResult>;

// The figures of every row of one memory manager and benchmark, in file order.
struct TRunFigures {
  std::vector<std::int32_t> Ticks;
  std::vector<std::int32_t> Memory;  // the memory figure that is scored
};

// The group of the users' programs, last of the groups when the file holds a row of one.
constexpr const char* ProgramsGroupName = "Your programs";

// The class of the base benchmark TQuillbarDEVazezmark, given to benchmark names that no
// registered benchmark carries.
const TBenchmarkClass& BaseBenchmarkClass();

// The figure that the memory score is made from: the peak address space (as results
// have always been scored) or the peak resident set, which rows written before it was
// recorded lack.
enum class TMemoryMeasure { AddressSpace, Resident };
// "address space", "resident set": how reports name the measure.
const char* MemoryMeasureName(TMemoryMeasure measure);
// The measure of a setting "address-space" or "resident"; nothing for another text.
std::optional<TMemoryMeasure> ParseMemoryMeasure(const std::string& text);

// Raw values of one row: 1/T, and 1/(KB + 20000); 0 when the figure is not positive.
double RawSpeed(std::int32_t ticks);
double RawMemory(std::int32_t peakKB);

class TScoreModel {
 public:
  // The settings order the names and format the reports; they must outlive the model.
  explicit TScoreModel(const TRegionalSettings& settings = UserRegionalSettings());

  const TRegionalSettings& Settings() const { return settings_; }

  // The measure of the memory scores. Under the resident measure a row without a
  // resident figure does not take part: for that measure it was not run.
  TMemoryMeasure MemoryMeasure = TMemoryMeasure::AddressSpace;

  // Reads the file's lines (none when it does not exist) and calculates.
  void LoadResultsFile(const std::string& fileName);
  // Rebuilds every member below from ResultLines. A line that is no row is left out; a
  // row that cannot be scored (a figure that is no integer or is negative) is left out
  // too, and LeftOutRows names it.
  void CalculateScores();
  // Appends a group with one zeroed entry per memory manager.
  void AddGroup(const std::string& name, TBenchmarkCategories categories,
                const TBenchmarkClass* benchmarkClass, bool programs = false);
  // True when BenchmarkNames[benchmark] is the replay of a user's own log.
  bool IsProgramReplay(std::size_t benchmark) const;
  // The scores of every manager and benchmark made from these runs ([memory
  // manager][benchmark], shaped as Runs), and the group's scores made from such scores:
  // the calculation of Scores and GroupResults, which resampled runs repeat.
  std::vector<std::vector<TMMScore>> ScoresOfRuns(const std::vector<std::vector<TRunFigures>>& runs) const;
  std::vector<TMMScore> GroupScores(const TBenchmarkGroupResult& group,
                                    const std::vector<std::vector<TMMScore>>& scores) const;
  // True when benchmarks of this class belong to the group.
  static bool GroupHolds(const TBenchmarkGroupResult& group, const TBenchmarkClass* benchmarkClass);
  // True when BenchmarkNames[benchmark] belongs to the group.
  bool IsGroupMember(const TBenchmarkGroupResult& group, std::size_t benchmark) const;
  // Registry position of the benchmark with this display name (ASCII letters in either
  // case), or -1.
  static NativeInt FindRegisteredBenchmark(const std::string& name);

  // Called when the groups and the name lists are new, before any score is computed
  // (the graphs window refills its selectors), and when the calculation is complete
  // (it restores their positions).
  std::function<void()> OnNamesChanged;
  std::function<void()> OnScoresCalculated;

  std::vector<std::string> ResultLines;
  // "line N: reason" for every row that the last calculation left out.
  std::vector<std::string> LeftOutRows;
  // Sorted, case-insensitive and unique; a name keeps its first spelling.
  std::vector<std::string> MMNames;
  std::vector<std::string> BenchmarkNames;
  std::vector<const TBenchmarkClass*> BenchmarkClasses;  // per benchmark name
  std::vector<double> BenchmarkWeights;                  // per benchmark name
  std::vector<std::vector<TMMScore>> Scores;             // [memory manager][benchmark]
  std::vector<std::vector<TRunFigures>> Runs;            // [memory manager][benchmark]
  // Every scored row in file order: its cell and its place among the cell's runs.
  struct TScoredRow {
    std::size_t MM, Benchmark, Run;
  };
  std::vector<TScoredRow> ScoredRows;
  TBenchmarkGroupResults GroupResults;

 private:
  // Binary search in a sorted name list: true when found at index, else index is where
  // the name belongs.
  bool Find(const std::vector<std::string>& names, const std::string& name, std::size_t& index) const;
  void AddName(std::vector<std::string>& names, const std::string& name) const;
  void NormaliseBenchmark(std::vector<std::vector<TMMScore>>& scores, std::size_t benchmark) const;

  const TRegionalSettings& settings_;
};
