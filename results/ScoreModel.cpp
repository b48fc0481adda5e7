/*
 * Turns the lines of a results file into speed, memory and combined scores from 0 to 100, per
 * benchmark and per group of benchmarks. CalculateScores drives it all: it parses the rows,
 * collects the sorted names, builds the groups, files each row's figures under its manager and
 * benchmark, and then scores the cells and the groups. The order matters, because positions in the
 * name lists index the other tables and shift while names are still being added. ScoresOfRuns and
 * GroupScores change no state and take their input as arguments, so resampled runs can be scored
 * by the same rules.
 */
#include "results/ScoreModel.h"

#include <algorithm>
#include <cctype>

#include "platform/DebugTrace.h"
#include "platform/Files.h"
#include "results/BenchmarkResults.h"
#include "results/DelimitedText.h"

// Stands in for the class of a benchmark name that is not registered. The static object is built
// on the first call and keeps one address, so pointers to it stay valid in BenchmarkClasses.
const TBenchmarkClass& BaseBenchmarkClass() {
  static const TBenchmarkClassOf<TQuillbarDEVazezmark> descriptor;
  return descriptor;
}

const char* MemoryMeasureName(TMemoryMeasure measure) {
  return measure == TMemoryMeasure::Resident ? "resident set" : "address space";
}

// Accepts its own spellings, not those of MemoryMeasureName: "address-space" has a hyphen here,
// and "resident set" is not recognised. The match is exact, including case.
std::optional<TMemoryMeasure> ParseMemoryMeasure(const std::string& text) {
  if (text == "address-space") return TMemoryMeasure::AddressSpace;
  if (text == "resident") return TMemoryMeasure::Resident;
  return std::nullopt;
}

// The reciprocal makes fewer ticks score higher. Zero ticks give 0, the lowest speed, instead of a
// division by zero.
double RawSpeed(std::int32_t ticks) { return ticks > 0 ? 1.0 / ticks : 0.0; }

// The constant makes small differences in usage weigh less.
double RawMemory(std::int32_t peakKB) { return peakKB > 0 ? 1.0 / (static_cast<double>(peakKB) + 20000.0) : 0.0; }

TScoreModel::TScoreModel(const TRegionalSettings& settings) : settings_(settings) {}

void TScoreModel::LoadResultsFile(const std::string& fileName) {
  ResultLines.clear();
  // Read line by line: a large file is not held whole beside its lines.
  if (FileExists(fileName)) {
    // Each line is moved into ResultLines rather than copied, which is why the callback takes it
    // by mutable reference.
    TLineSplitter lines([&](std::string& line) { ResultLines.push_back(std::move(line)); });
    ReadFileInPieces(fileName, [&](std::string_view piece) { lines.Add(piece); });
    lines.Finish();
  }
  // Also runs when the file does not exist, so the results of an earlier file are replaced by an
  // empty model.
  CalculateScores();
}

// ---- Names ----

bool TScoreModel::Find(const std::vector<std::string>& names, const std::string& name,
                       std::size_t& index) const {
  // Binary search over names kept in CompareText order. Names before low sort before the wanted
  // one, those from high on sort after it.
  std::size_t low = 0, high = names.size();
  while (low < high) {
    const std::size_t middle = low + (high - low) / 2;
    const int order = settings_.CompareText(names[middle], name);
    if (order == 0) {
      index = middle;
      return true;
    }
    if (order < 0) low = middle + 1;
    else high = middle;
  }
  // When nothing matches, low is the place where the name belongs: B in {A, C} compares with C,
  // then with A, and ends at 1. AddName inserts there.
  index = low;
  return false;
}

void TScoreModel::AddName(std::vector<std::string>& names, const std::string& name) const {
  std::size_t index;
  // Names that compare equal share one entry, spelled as first met. An insertion moves all later
  // names up by one, so an index found earlier may no longer fit.
  if (!Find(names, name, index)) names.insert(names.begin() + static_cast<std::ptrdiff_t>(index), name);
}

NativeInt TScoreModel::FindRegisteredBenchmark(const std::string& name) {
  // Compares byte by byte without regard to case, independent of the regional settings used for
  // sorting. The casts are needed because tolower is undefined for negative char values.
  const auto sameText = [](const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
      if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
        return false;
    return true;
  };
  for (NativeInt i = 0; i < BenchmarkRegistry.Length(); ++i)
    if (sameText(BenchmarkRegistry[i]->GetBenchmarkName(), name)) return i;
  return -1;
}

// ---- Groups ----

void TScoreModel::AddGroup(const std::string& name, TBenchmarkCategories categories,
                           const TBenchmarkClass* benchmarkClass, bool programs) {
  // One zeroed score per manager, so the manager names must be complete before a group is added.
  GroupResults.push_back({name, categories, benchmarkClass, programs, std::vector<TMMScore>(MMNames.size())});
}

bool TScoreModel::IsProgramReplay(std::size_t benchmark) const {
  return BenchmarkNames[benchmark].starts_with(ProgramReplayPrefix);
}

bool TScoreModel::GroupHolds(const TBenchmarkGroupResult& group, const TBenchmarkClass* benchmarkClass) {
  // A group takes members by category or by one class. Groups for a single benchmark have no
  // category bits, and category groups have a null class, so one of the two tests fails for each
  // of them.
  return (group.Categories & CategoryBit(benchmarkClass->GetCategory())) != 0 ||
         group.BenchmarkClass == benchmarkClass;
}

bool TScoreModel::IsGroupMember(const TBenchmarkGroupResult& group, std::size_t benchmark) const {
  // Decided by name before the class is looked at: an unregistered replay carries the fallback
  // class, whose category could otherwise draw it into the category groups. The programs group has
  // neither categories nor a class, so it holds replays alone.
  if (IsProgramReplay(benchmark)) return group.Programs;
  return GroupHolds(group, BenchmarkClasses[benchmark]);
}

namespace {

constexpr TBenchmarkCategories Categories(std::initializer_list<TBenchmarkCategory> categories) {
  TBenchmarkCategories set = 0;
  for (TBenchmarkCategory c : categories) set |= CategoryBit(c);
  return set;
}

// Resident stays empty for a line without that field; such a row can still be scored by address
// space.
struct TParsedRow {
  TResultLineFields Fields;
  std::optional<std::int32_t> Resident;
};

// The row of a line; nothing for a line that is no row, and for a row that cannot be
// scored, which leftOut then names.
std::optional<TParsedRow> ParsedRow(const std::string& line, std::size_t number, std::vector<std::string>& leftOut) {
  try {
    std::optional<TResultLineFields> fields = ParseResultLine(line);
    // A line that is no row is passed over silently; it does not appear among the left-out rows.
    if (!fields) return std::nullopt;
    TParsedRow row{std::move(*fields), ParseResidentField(line)};
    // The exception is caught just below, so a negative figure is reported in the same way as one
    // that fails to convert, with its line number.
    if (row.Fields.Ticks < 0 || row.Fields.Peak < 0 || (row.Resident && *row.Resident < 0))
      throw EConvertError("a figure is negative");
    return row;
  } catch (const EConvertError& e) {
    leftOut.push_back("line " + std::to_string(number) + ": " + e.what());
    return std::nullopt;
  }
}

}  // namespace

// ---- The calculation ----

void TScoreModel::CalculateScores() {
  // Everything derived is emptied together, as these tables share their indices. ResultLines and
  // MemoryMeasure remain, so the same lines can be scored again by another measure.
  MMNames.clear();
  BenchmarkNames.clear();
  BenchmarkClasses.clear();
  BenchmarkWeights.clear();
  Scores.clear();
  Runs.clear();
  ScoredRows.clear();
  GroupResults.clear();
  LeftOutRows.clear();
  std::vector<TParsedRow> rows;
  // The first pass collects names and keeps the rows in file order; no index is stored yet, since
  // later names can still shift it. Line numbers in messages count from 1.
  for (std::size_t n = 0; n < ResultLines.size(); ++n)
    if (const std::optional<TParsedRow> row = ParsedRow(ResultLines[n], n + 1, LeftOutRows)) {
      AddName(MMNames, row->Fields.MemoryManager);
      AddName(BenchmarkNames, row->Fields.Benchmark);
      rows.push_back(*row);
    }

  AddGroup("All", Categories({bmSingleThreadRealloc, bmMultiThreadRealloc, bmSingleThreadAllocAndFree,
                              bmMultiThreadAllocAndFree, bmSingleThreadReplay, bmMultiThreadReplay,
                              bmMemoryAccessSpeed, bmMultiThreadCrossThreadFree}),
           nullptr);
  AddGroup("Categories: All Single Thread",
           Categories({bmSingleThreadRealloc, bmSingleThreadAllocAndFree, bmSingleThreadReplay}), nullptr);
  AddGroup("Categories: All Multithread",
           Categories({bmMultiThreadRealloc, bmMultiThreadAllocAndFree, bmMultiThreadReplay,
                       bmMultiThreadCrossThreadFree}),
           nullptr);
  AddGroup("Categories: All Realloc", Categories({bmSingleThreadRealloc, bmMultiThreadRealloc}), nullptr);
  AddGroup("Categories: All Alloc and Free",
           Categories({bmSingleThreadAllocAndFree, bmMultiThreadAllocAndFree}), nullptr);
  AddGroup("Categories: All Replays", Categories({bmSingleThreadReplay, bmMultiThreadReplay}), nullptr);
  AddGroup("Categories: All Memory Access Speed", Categories({bmMemoryAccessSpeed}), nullptr);
  // Relies on the category values running from 0 to CategoryCount - 1 in the order of
  // CategoryNames.
  for (int c = 0; c < CategoryCount; ++c)
    AddGroup(std::string("Category: ") + CategoryNames[c], CategoryBit(static_cast<TBenchmarkCategory>(c)),
             nullptr);
  // Each registered benchmark gets a group, even when the file has no row of it; its scores are
  // then 0.
  for (NativeInt i = 0; i < BenchmarkRegistry.Length(); ++i)
    AddGroup("Benchmark: " + BenchmarkRegistry[i]->GetBenchmarkName(), 0, BenchmarkRegistry[i]);
  // The programs group is added once, at the first replay found, and is absent when there is none.
  for (std::size_t k = 0; k < BenchmarkNames.size(); ++k)
    if (IsProgramReplay(k)) {
      AddGroup(ProgramsGroupName, 0, nullptr, true);
      break;
    }
  // At this point the names and groups are complete but their scores are still zero, and Scores is
  // empty; a handler that needs figures has to wait for OnScoresCalculated.
  if (OnNamesChanged) OnNamesChanged();

  // Fills two tables parallel to BenchmarkNames. An unregistered benchmark gets weight 0: it is
  // scored on its own but adds nothing to a weighted group mean.
  for (const std::string& name : BenchmarkNames) {
    const NativeInt p = FindRegisteredBenchmark(name);
    BenchmarkClasses.push_back(p >= 0 ? BenchmarkRegistry[p] : &BaseBenchmarkClass());
    BenchmarkWeights.push_back(p >= 0 ? GlobalWeights[p] : 0.0);
  }
  Scores.assign(MMNames.size(), std::vector<TMMScore>(BenchmarkNames.size()));
  Runs.assign(MMNames.size(), std::vector<TRunFigures>(BenchmarkNames.size()));

  for (const TParsedRow& row : rows) {
    std::int32_t memory = row.Fields.Peak;
    if (MemoryMeasure == TMemoryMeasure::Resident) {
      // A row without a resident figure is left out entirely, its ticks too, so that speed and
      // memory rest on the same runs. Its names were already added, so its manager may end up with
      // empty cells.
      if (!row.Resident) continue;
      memory = *row.Resident;
    }
    // Both lookups succeed because the first pass added the names of every kept row, so the
    // indices are set before use.
    std::size_t i, k;
    Find(MMNames, row.Fields.MemoryManager, i);
    Find(BenchmarkNames, row.Fields.Benchmark, k);
    // The size before the push is the index this run is about to get, so this line must come
    // before the two below. ScoredRows keeps the file order, from which PairedRatios recognises
    // rounds.
    ScoredRows.push_back({i, k, Runs[i][k].Ticks.size()});
    Runs[i][k].Ticks.push_back(row.Fields.Ticks);
    Runs[i][k].Memory.push_back(memory);
  }
  DebugTrace(("Scoring " + std::to_string(ScoredRows.size()) + " rows: " + std::to_string(MMNames.size()) +
              " managers, " + std::to_string(BenchmarkNames.size()) + " benchmarks")
                 .c_str());
  Scores = ScoresOfRuns(Runs);
  for (TBenchmarkGroupResult& group : GroupResults) group.MMScores = GroupScores(group, Scores);
  if (OnScoresCalculated) OnScoresCalculated();
}

// Means of the reciprocals: harmonic means of the ticks and of KB + 20000.
std::vector<std::vector<TMMScore>> TScoreModel::ScoresOfRuns(const std::vector<std::vector<TRunFigures>>& runs) const {
  std::vector<std::vector<TMMScore>> scores(runs.size(), std::vector<TMMScore>(BenchmarkNames.size()));
  for (std::size_t i = 0; i < runs.size(); ++i)
    for (std::size_t k = 0; k < BenchmarkNames.size(); ++k) {
      const TRunFigures& cell = runs[i][k];
      TMMScore& score = scores[i][k];
      score.RunCount = static_cast<std::int32_t>(cell.Ticks.size());
      for (std::size_t r = 0; r < cell.Ticks.size(); ++r) {
        score.SpeedScore += RawSpeed(cell.Ticks[r]);
        score.MemoryScore += RawMemory(cell.Memory[r]);
      }
      // Skips the division for an empty cell, which keeps its zeros. Runs of 100 and 300 ticks
      // average to (0.01 + 0.00333) / 2 = 0.00667, the speed of 150 ticks, not of 200.
      if (score.RunCount > 1) {
        score.SpeedScore /= score.RunCount;
        score.MemoryScore /= score.RunCount;
      }
    }
  // Comes after the loop over the managers because the best value of a benchmark is known once all
  // their means are.
  for (std::size_t k = 0; k < BenchmarkNames.size(); ++k) NormaliseBenchmark(scores, k);
  return scores;
}

void TScoreModel::NormaliseBenchmark(std::vector<std::vector<TMMScore>>& scores, std::size_t k) const {
  double bestSpeed = 0, bestMemory = 0;
  for (const std::vector<TMMScore>& perBenchmark : scores) {
    const TMMScore& score = perBenchmark[k];
    if (score.RunCount <= 0) continue;
    bestSpeed = std::max(bestSpeed, score.SpeedScore);
    bestMemory = std::max(bestMemory, score.MemoryScore);
  }
  // The class decides how speed and memory are mixed. With w = 0.75, a manager with speed 100 and
  // memory 60 gets 75 + 15 = 90, one with 80 and 100 gets 60 + 25 = 85; the combined score is not
  // rescaled here, so the best can stay below 100.
  const double w = BenchmarkClasses[k]->GetSpeedWeight();
  for (std::vector<TMMScore>& perBenchmark : scores) {
    TMMScore& score = perBenchmark[k];
    // Raw speeds of 0.01 and 0.008 become 100 and 80. When no run has a positive speed the best is
    // 0, and the score is set to 0 rather than divided by it.
    score.SpeedScore = bestSpeed != 0 ? score.SpeedScore / bestSpeed * 100 : 0;
    score.MemoryScore = bestMemory != 0 ? score.MemoryScore / bestMemory * 100 : 0;
    score.CombinedScore = w * score.SpeedScore + (1 - w) * score.MemoryScore;
  }
}

// A manager's group score is the weighted mean over the member benchmarks it ran (in
// "Your programs" the plain mean, their global weight being 0); the
// maxima start at 1.0, so a group where every mean is below 1 is scaled against 1.
std::vector<TMMScore> TScoreModel::GroupScores(const TBenchmarkGroupResult& group,
                                               const std::vector<std::vector<TMMScore>>& scores) const {
  std::vector<TMMScore> entries(scores.size());
  double bestCombined = 1.0, bestSpeed = 1.0, bestMemory = 1.0;
  for (std::size_t i = 0; i < scores.size(); ++i) {
    double sumC = 0, sumS = 0, sumM = 0, w = 0;
    for (std::size_t k = 0; k < BenchmarkNames.size(); ++k) {
      const TMMScore& score = scores[i][k];
      // A benchmark the manager did not run adds neither score nor weight, so it does not count as
      // a zero. Scores of 80 with weight 1 and 50 with weight 0.5 give 105 / 1.5 = 70.
      if (!IsGroupMember(group, k) || score.RunCount <= 0) continue;
      const double g = group.Programs ? 1.0 : BenchmarkWeights[k];
      sumC += score.CombinedScore * g;
      sumS += score.SpeedScore * g;
      sumM += score.MemoryScore * g;
      w += g;
    }
    // No member was run, or the weights are all 0: the sums are 0 as well, and dividing by 1 gives
    // a score of 0 instead of NaN.
    if (w == 0) w = 1;
    TMMScore& entry = entries[i];
    entry.CombinedScore = sumC / w;
    entry.SpeedScore = sumS / w;
    entry.MemoryScore = sumM / w;
    bestCombined = std::max(bestCombined, entry.CombinedScore);
    bestSpeed = std::max(bestSpeed, entry.SpeedScore);
    bestMemory = std::max(bestMemory, entry.MemoryScore);
  }
  // A second loop, since scaling needs the best mean of all managers: 90 and 72 become 100 and 80.
  // Each measure has its own best, so different managers can lead in each.
  for (TMMScore& entry : entries) {
    entry.CombinedScore = entry.CombinedScore / bestCombined * 100;
    entry.SpeedScore = entry.SpeedScore / bestSpeed * 100;
    entry.MemoryScore = entry.MemoryScore / bestMemory * 100;
  }
  return entries;
}
