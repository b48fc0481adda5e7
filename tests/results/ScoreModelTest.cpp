// The score model: names, groups, raw values, averaging, per-benchmark normalisation,
// weighted group scores and the calculation's hooks.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "platform/Files.h"
#include "results/BenchmarkResults.h"
#include "results/DelimitedText.h"
#include "results/ScoreModel.h"
#include "tests/support/TestSupport.h"

namespace {

// A registered benchmark with speed weight 0.5 (category 0) and one of category 6.
const std::string ReallocBench = "ReallocMem benchmark";
const std::string LinkedListBench = "Linked-list container benchmark";

// Builds a five-field result line: benchmark, manager, ticks, peak in KB and a fixed time stamp.
// It has no sixth field, so under the resident measure such a row counts as not run;
// RowWithResident adds that field.
std::string Row(const std::string& benchmark, const std::string& mm, int ticks, int peak) {
  return JoinDelimitedText({benchmark, mm, std::to_string(ticks), std::to_string(peak), "20260102 03:04:05.006"});
}

// gtest constructs a new fixture for each test, so a model starts without rows, hooks or a changed
// memory measure. Within one test the same model may be calculated several times; each calculation
// replaces names, groups and scores, which is why tests that compare two states copy the first one
// by value.
class ScoreModelTest : public testing::Test {
 protected:
  TScoreModel model;

  // Replaces the rows instead of adding to them, then recalculates everything. References obtained
  // earlier from Scores or Group() must not be used after this call.
  void Calculate(std::vector<std::string> lines) {
    model.ResultLines = std::move(lines);
    model.CalculateScores();
  }
  // Index of a manager in MMNames, which is also the first index of Scores and the index into a
  // group's MMScores. The comparison is exact, so the spelling the model kept is needed. An absent
  // name gives MMNames.size(), which is out of range as an index.
  std::size_t MM(const std::string& name) const {
    return static_cast<std::size_t>(std::find(model.MMNames.begin(), model.MMNames.end(), name) -
                                    model.MMNames.begin());
  }
  // Index of a benchmark in BenchmarkNames, the second index of Scores. As with MM, an absent name
  // gives the size of the list, so a test that is unsure of the name has to check the result
  // before indexing with it.
  std::size_t Bench(const std::string& name) const {
    return static_cast<std::size_t>(std::find(model.BenchmarkNames.begin(), model.BenchmarkNames.end(), name) -
                                    model.BenchmarkNames.begin());
  }
  // Looks a group up by its full name and returns a reference into model.GroupResults, valid until
  // the next calculation. A missing group throws, which gtest reports as a failure of the test;
  // the test without program rows uses the exception to prove that a group is absent.
  const TBenchmarkGroupResult& Group(const std::string& name) const {
    for (const TBenchmarkGroupResult& g : model.GroupResults)
      if (g.GroupName == name) return g;
    throw std::runtime_error("no group " + name);
  }
};

void ExpectScores(const TMMScore& score, double speed, double memory, double combined, const std::string& what) {
  EXPECT_NEAR(score.SpeedScore, speed, 0.005) << what;
  EXPECT_NEAR(score.MemoryScore, memory, 0.005) << what;
  EXPECT_NEAR(score.CombinedScore, combined, 0.005) << what;
}

namespace {

// The fixed groups, one per category, one per registered benchmark.
std::size_t GroupCount() { return 7 + CategoryCount + static_cast<std::size_t>(BenchmarkRegistry.Length()); }

}  // namespace

// Even without rows the groups must exist in their fixed order: seven combined groups, then one
// per category, then one per registered benchmark. Other tests compare groups by index and depend
// on that order.
TEST_F(ScoreModelTest, NoFileGivesTheGroupsInOrderWithoutEntries) {
  TScratchFolder folder;
  // A leftover name shows that loading a missing file clears the earlier state instead of leaving
  // it in place.
  model.MMNames = {"stale"};
  model.LoadResultsFile(folder.File("missing.csv"));
  EXPECT_TRUE(model.ResultLines.empty());
  EXPECT_TRUE(model.MMNames.empty());
  EXPECT_TRUE(model.BenchmarkNames.empty());
  ASSERT_EQ(model.GroupResults.size(), GroupCount());
  // The numbers are sums of category bits, 1 << category. For example 21 = 1 + 4 + 16 selects
  // categories 0, 2 and 4, and 170 = 2 + 8 + 32 + 128 selects 1, 3, 5 and 7. 255 covers categories
  // 0 to 7, so a category with a higher number is outside "All".
  const std::pair<const char*, int> fixed[] = {
      {"All", 255},
      {"Categories: All Single Thread", 21},
      {"Categories: All Multithread", 170},
      {"Categories: All Realloc", 3},
      {"Categories: All Alloc and Free", 12},
      {"Categories: All Replays", 48},
      {"Categories: All Memory Access Speed", 64},
  };
  for (std::size_t g = 0; g < 7; ++g) {
    EXPECT_EQ(model.GroupResults[g].GroupName, fixed[g].first);
    EXPECT_EQ(model.GroupResults[g].Categories, fixed[g].second);
  }
  for (int c = 0; c < CategoryCount; ++c) {
    const TBenchmarkGroupResult& g = model.GroupResults[7 + c];
    EXPECT_EQ(g.GroupName, std::string("Category: ") + CategoryNames[c]);
    EXPECT_EQ(g.Categories, 1 << c);
  }
  for (NativeInt i = 0; i < BenchmarkRegistry.Length(); ++i) {
    const TBenchmarkGroupResult& g = model.GroupResults[7 + CategoryCount + i];
    EXPECT_EQ(g.GroupName, "Benchmark: " + BenchmarkRegistry[i]->GetBenchmarkName());
    // A benchmark's own group has no category bits; it finds its member through BenchmarkClass
    // alone. A bit set here would pull in the whole category.
    EXPECT_EQ(g.Categories, 0);
    EXPECT_EQ(g.BenchmarkClass, BenchmarkRegistry[i]);
  }
  for (const TBenchmarkGroupResult& g : model.GroupResults) {
    EXPECT_TRUE(g.MMScores.empty()) << g.GroupName;
    // The pointer difference is the index of the group, which works because g refers to an element
    // of the vector's contiguous storage. Only the groups before the per-benchmark ones must be
    // without a class.
    if (&g - model.GroupResults.data() < 7 + CategoryCount) {
      EXPECT_EQ(g.BenchmarkClass, nullptr) << g.GroupName;
    }
  }
}

TEST_F(ScoreModelTest, FileWithoutAcceptedRowsIsLikeNoFile) {
  TScratchFolder folder;
  // Three ways to be no result row: no separator at all, an empty benchmark name and an empty
  // manager name. The lines stay in ResultLines, so the count is 3, but they add no names.
  ReplaceFileAtomically(folder.File("r.csv"), "no separator\r\n;mm;1;2\r\na;;1;2\r\n");
  model.LoadResultsFile(folder.File("r.csv"));
  EXPECT_EQ(model.ResultLines.size(), 3u);
  EXPECT_TRUE(model.MMNames.empty());
  EXPECT_EQ(model.GroupResults.size(), GroupCount());
}

TEST_F(ScoreModelTest, WorkedExample) {
  // Speed compares 1/ticks: 100 / 200 gives B 50. Memory compares 1/(KB + 20000): 21000 / 23000
  // gives B 91.30. With speed weight 0.5 the combined score is 25 + 45.65 = 70.65.
  Calculate({Row(ReallocBench, "A", 100, 1000), Row(ReallocBench, "B", 200, 3000)});
  ASSERT_EQ(model.MMNames, (std::vector<std::string>{"A", "B"}));
  ASSERT_EQ(model.BenchmarkNames, std::vector<std::string>{ReallocBench});
  ExpectScores(model.Scores[0][0], 100, 100, 100, "A");
  ExpectScores(model.Scores[1][0], 50, 91.30, 70.65, "B");
  // With a single benchmark the weighted average of a group is that benchmark's score, so all four
  // groups that contain it must repeat the figures above.
  for (const char* group : {"All", "Categories: All Realloc", "Category: Single Thread ReallocMem",
                            "Benchmark: ReallocMem benchmark"}) {
    ExpectScores(Group(group).MMScores[0], 100, 100, 100, std::string("A in ") + group);
    ExpectScores(Group(group).MMScores[1], 50, 91.30, 70.65, std::string("B in ") + group);
  }
}

TEST_F(ScoreModelTest, OneRunScores100InItsGroupsAnd0Elsewhere) {
  Calculate({Row(LinkedListBench, "only", 1234, 5678)});
  const TBenchmarkClass* linkedList = BenchmarkRegistry[TScoreModel::FindRegisteredBenchmark(LinkedListBench)];
  int members = 0;
  for (const TBenchmarkGroupResult& g : model.GroupResults) {
    ASSERT_EQ(g.MMScores.size(), 1u);
    // Works out membership independently of IsGroupMember: either the mask has the bit of the
    // benchmark's category, or the group is the benchmark's own. The second condition is needed
    // because that group's mask is 0.
    const bool member = (g.Categories & CategoryBit(bmMemoryAccessSpeed)) != 0 || g.BenchmarkClass == linkedList;
    members += member;
    // A group in which the manager ran nothing must still hold an entry for it, with 0 in all
    // three scores.
    const double expected = member ? 100 : 0;
    ExpectScores(g.MMScores[0], expected, expected, expected, g.GroupName);
  }
  EXPECT_EQ(members, 4);  // All, All Memory Access Speed, its category, itself
}

TEST_F(ScoreModelTest, TheCrossThreadCategoryHoldsItsSixBenchmarksAndCountsInAllAndAllMultithread) {
  std::vector<std::string> lines;
  // One row for each registered benchmark makes every name appear in BenchmarkNames, so a
  // benchmark wrongly put into the category would show up too.
  for (NativeInt i = 0; i < BenchmarkRegistry.Length(); ++i)
    lines.push_back(Row(BenchmarkRegistry[i]->GetBenchmarkName(), "A", 100, 100));
  Calculate(lines);
  // In alphabetical order, because the members are collected in the order of the sorted
  // BenchmarkNames and the vectors are compared element by element.
  const std::vector<std::string> crossThread = {"Batch hand-off, any to any",
                                                "Batch hand-off, any to any, mixed sizes",
                                                "Producer/consumer cross-thread free",
                                                "Remote free of large blocks",
                                                "Rotating ownership 8 threads",
                                                "Server pool"};
  std::vector<std::string> members;
  for (std::size_t k = 0; k < model.BenchmarkNames.size(); ++k)
    if (model.IsGroupMember(Group("Category: Multi-threaded cross-thread free"), k))
      members.push_back(model.BenchmarkNames[k]);
  EXPECT_EQ(members, crossThread);
  // The reverse direction: for each of the six, the complete list of groups that contain it, in
  // group order. An unexpected membership fails as surely as a missing one.
  for (const std::string& name : crossThread) {
    const std::size_t k = Bench(name);
    std::vector<std::string> groups;
    for (const TBenchmarkGroupResult& g : model.GroupResults)
      if (model.IsGroupMember(g, k)) groups.push_back(g.GroupName);
    EXPECT_EQ(groups, (std::vector<std::string>{"All", "Categories: All Multithread",
                                                "Category: Multi-threaded cross-thread free", "Benchmark: " + name}));
  }
}

TEST_F(ScoreModelTest, ThreadScalingRunsCountOnlyInTheirOwnGroups) {
  const std::string scaling = "Scaling: Rotating ownership, 4 threads";
  // A ran both benchmarks, B only the scaling one, at half of A's ticks and with equal memory. If
  // scaling counted in "All", B would get a score there.
  Calculate({Row(ReallocBench, "A", 100, 1000), Row(scaling, "A", 100, 1000), Row(scaling, "B", 50, 1000)});
  std::vector<std::string> groups;
  for (const TBenchmarkGroupResult& g : model.GroupResults)
    if (model.IsGroupMember(g, Bench(scaling))) groups.push_back(g.GroupName);
  EXPECT_EQ(groups, (std::vector<std::string>{"Category: Thread scaling", "Benchmark: " + scaling}));
  // B ran only the scaling benchmark and won it: it has no share of "All".
  ExpectScores(Group("All").MMScores[MM("B")], 0, 0, 0, "B in All");
  ExpectScores(Group("Category: Thread scaling").MMScores[MM("B")], 100, 100, 100, "B in its category");
}

TEST_F(ScoreModelTest, LongRunsCountOnlyInTheirOwnGroupsAndLeaveTheDefaultScoresAsTheyAre) {
  const std::vector<std::string> longRuns = {"Long run: churn over time", "Long run: churn over time, 8 threads",
                                             "Large heap"};
  const std::vector<std::string> defaults = {Row(ReallocBench, "A", 100, 1000), Row(ReallocBench, "B", 200, 500),
                                             Row(LinkedListBench, "A", 300, 700), Row(LinkedListBench, "B", 150, 900)};
  Calculate(defaults);
  // The scores are copied because the second calculation replaces the groups.
  std::vector<std::vector<TMMScore>> before;
  for (const TBenchmarkGroupResult& g : model.GroupResults) before.push_back(g.MMScores);
  std::vector<std::string> withLongRuns = defaults;
  for (const std::string& name : longRuns) {
    // B is ten times slower than A here and uses far more memory, so a long run that leaked into
    // another group would visibly move its scores.
    withLongRuns.push_back(Row(name, "A", 50, 100));
    withLongRuns.push_back(Row(name, "B", 500, 90000));
  }
  Calculate(withLongRuns);
  // These groups are left out of the comparison below, since the added rows are meant to change
  // them: without long runs their scores are 0.
  std::set<std::string> ownGroups = {"Category: Long runs"};
  for (const std::string& name : longRuns) {
    ownGroups.insert("Benchmark: " + name);
    std::vector<std::string> groups;
    for (const TBenchmarkGroupResult& g : model.GroupResults)
      if (model.IsGroupMember(g, Bench(name))) groups.push_back(g.GroupName);
    EXPECT_EQ(groups, (std::vector<std::string>{"Category: Long runs", "Benchmark: " + name}));
  }
  // Every group that held the default rows scores them exactly as without the long runs.
  for (std::size_t g = 0; g < before.size(); ++g) {
    // The same index means the same group in both calculations, because the groups follow the
    // registry and not the rows. The manager index m also matches, as both sets of rows name just
    // A and B.
    const TBenchmarkGroupResult& group = model.GroupResults[g];
    if (ownGroups.count(group.GroupName)) continue;
    for (std::size_t m = 0; m < before[g].size(); ++m) {
      // Compared exactly and not within a tolerance: rows that are no members must not enter the
      // sums at all, not even with a tiny share.
      EXPECT_EQ(group.MMScores[m].SpeedScore, before[g][m].SpeedScore) << group.GroupName;
      EXPECT_EQ(group.MMScores[m].MemoryScore, before[g][m].MemoryScore) << group.GroupName;
      EXPECT_EQ(group.MMScores[m].CombinedScore, before[g][m].CombinedScore) << group.GroupName;
    }
  }
  ExpectScores(Group("Category: Long runs").MMScores[MM("A")], 100, 100, 100, "A in its category");
}

TEST_F(ScoreModelTest, ACheckedCrossThreadRunWeighsLikeAMultithreadedAllocAndFreeBenchmark) {
  const std::string ProducerConsumer = "Producer/consumer cross-thread free";
  const std::string MultiAllocFree = "Multi-threaded allocate, use and free";
  // A wins the default benchmark, B the cross-thread one by the same factor; both have
  // speed weight 0.6 and the same global weight, so A and B tie in every group of both.
  Calculate({Row(MultiAllocFree, "A", 100, 1000), Row(MultiAllocFree, "B", 200, 1000),
             Row(ProducerConsumer, "A", 200, 1000), Row(ProducerConsumer, "B", 100, 1000)});
  // The tie below depends on this. With equal weights both managers average (100 + 50) / 2 = 75 in
  // speed and (100 + 70) / 2 = 85 combined, and scaling against the best turns both into 100.
  EXPECT_EQ(model.BenchmarkWeights[Bench(ProducerConsumer)], model.BenchmarkWeights[Bench(MultiAllocFree)]);
  for (const char* group : {"All", "Categories: All Multithread"}) {
    ExpectScores(Group(group).MMScores[MM("A")], 100, 100, 100, std::string("A in ") + group);
    ExpectScores(Group(group).MMScores[MM("B")], 100, 100, 100, std::string("B in ") + group);
  }
  // A needs twice B's ticks here, so its speed is 50; with speed weight 0.6 the combined score is
  // 0.6 * 50 + 0.4 * 100 = 70.
  ExpectScores(Group("Category: Multi-threaded cross-thread free").MMScores[MM("A")], 50, 100, 70, "A");
  ExpectScores(Group("Category: Multi-threaded cross-thread free").MMScores[MM("B")], 100, 100, 100, "B");
}

// The registry as it was before the hand-off, pool, scaling and long-run benchmarks: the
// earlier classes only, the three earlier cross-thread ones at the weight they had
// then (their category's 0.14 over three).
struct TEarlierRegistry {
  // The two arrays are parallel: GlobalWeights[i] belongs to BenchmarkRegistry[i]. They are saved,
  // filtered and restored together.
  TDynArray<const TBenchmarkClass*> savedRegistry;
  TDynArray<double> savedWeights;
  // Swaps the global registry for the lifetime of the object. The full lists are kept first, then
  // the globals are emptied and filled again from the saved copies, which keeps the remaining
  // classes in their order.
  TEarlierRegistry() {
    savedRegistry.ShareFrom(BenchmarkRegistry);
    savedWeights.ShareFrom(GlobalWeights);
    BenchmarkRegistry.Clear();
    GlobalWeights.Clear();
    for (NativeInt i = 0; i < savedRegistry.Length(); ++i) {
      const TBenchmarkClass* c = savedRegistry[i];
      const std::string name = c->GetBenchmarkName();
      if (c->GetCategory() == bmThreadScaling || c->GetCategory() == bmLongRuns || name.starts_with("Batch hand-off") ||
          name == "Server pool")
        continue;
      // Both arrays grow by one in the same step, so a skipped class leaves no gap and class and
      // weight stay at the same index.
      const NativeInt n = BenchmarkRegistry.Length();
      BenchmarkRegistry.SetLength(n + 1);
      GlobalWeights.SetLength(n + 1);
      BenchmarkRegistry[n] = c;
      // The cross-thread weight is calculated here and not taken from the saved list. It is
      // written as an expression because the test compares doubles exactly, and a rounded literal
      // could change the last bits of a sum.
      GlobalWeights[n] = c->GetCategory() == bmMultiThreadCrossThreadFree ? 1.0 * 0.14 / 3 : savedWeights[i];
    }
  }
  // Puts the globals back however the scope is left, including by an ASSERT that returns early.
  // Otherwise the tests that follow in the same process would run on the shortened registry.
  ~TEarlierRegistry() {
    BenchmarkRegistry.ShareFrom(savedRegistry);
    GlobalWeights.ShareFrom(savedWeights);
  }
};

TEST_F(ScoreModelTest, RowsOfTheEarlierBenchmarksScoreAsBeforeTheNewOnesExisted) {
  // Three managers with uneven figures in every earlier benchmark, the three earlier
  // cross-thread ones included; a default batch is a subset of these rows.
  std::vector<std::string> lines;
  {
    // Needed here only to list the earlier benchmarks. The scope ends before the first
    // calculation, which must see the full registry.
    const TEarlierRegistry earlier;
    ASSERT_EQ(BenchmarkRegistry.Length(), 50);
    for (NativeInt i = 0; i < BenchmarkRegistry.Length(); ++i)
      for (int mm = 0; mm < 3; ++mm) {
        // The remainders spread the figures without a random generator: ticks lie in 100 to 190,
        // peaks in 1000 to 1996. For i = 1 and mm = 2, ticks are 100 + 143 % 91 = 152 and the peak
        // is 1000 + 129 = 1129.
        const int ticks = 100 + static_cast<int>((i * 37 + mm * 53) % 91);
        const int peak = 1000 + static_cast<int>((i * 71 + mm * 29) % 997);
        lines.push_back(Row(BenchmarkRegistry[i]->GetBenchmarkName(), "MM" + std::to_string(mm), ticks, peak));
      }
  }
  // Copies the scores of the model as it is at the time of the call. They are keyed by group name
  // because the two registries differ in length, so an index beyond the categories can mean
  // different benchmarks.
  const auto groupScores = [this] {
    std::map<std::string, std::vector<TMMScore>> scores;
    for (const TBenchmarkGroupResult& g : model.GroupResults) scores[g.GroupName] = g.MMScores;
    return scores;
  };
  Calculate(lines);
  const auto now = groupScores();
  std::map<std::string, std::vector<TMMScore>> before;
  {
    // The registry is swapped before Calculate, so that groups and weights are built from the
    // short list, and the scores are copied out before it is restored.
    const TEarlierRegistry earlier;
    Calculate(lines);
    before = groupScores();
  }
  ASSERT_EQ(before.size(), 7 + CategoryCount + 50u);
  for (const auto& [name, scores] : before) {
    // Only the earlier groups are looked up. The full registry has more groups, and those are not
    // compared.
    ASSERT_TRUE(now.contains(name)) << name;
    ASSERT_EQ(now.at(name).size(), scores.size()) << name;
    for (std::size_t m = 0; m < scores.size(); ++m) {
      // Bit for bit: the same weights and the same sums.
      EXPECT_EQ(now.at(name)[m].CombinedScore, scores[m].CombinedScore) << name << " MM" << m;
      EXPECT_EQ(now.at(name)[m].SpeedScore, scores[m].SpeedScore) << name << " MM" << m;
      EXPECT_EQ(now.at(name)[m].MemoryScore, scores[m].MemoryScore) << name << " MM" << m;
    }
  }
}

// The average of a group covers only the weights of the benchmarks a manager ran. A ran one and
// won it, so it has 100; a missing benchmark is not counted as 0. B lies between its 50 for
// ReallocMem and its 100 for the linked list.
TEST_F(ScoreModelTest, ManagerThatOnlyRanWhatItWonGetsSpeed100InAll) {
  Calculate({Row(ReallocBench, "A", 100, 1000), Row(ReallocBench, "B", 200, 1000),
             Row(LinkedListBench, "B", 100, 1000)});
  EXPECT_NEAR(Group("All").MMScores[MM("A")].SpeedScore, 100, 1e-9);
  EXPECT_LT(Group("All").MMScores[MM("B")].SpeedScore, 99);
}

TEST_F(ScoreModelTest, GroupAveragesBelowOneAreScaledAgainstOne) {
  // One manager: a win in one benchmark, no measurement (T = 0, KB = 0) in all others.
  std::vector<std::string> lines;
  // Rows with zero figures score 0 but count as run, so their weights stay in the divisor. Leaving
  // these rows out would give the manager an average of 100.
  for (NativeInt i = 0; i < BenchmarkRegistry.Length(); ++i) {
    const std::string name = BenchmarkRegistry[i]->GetBenchmarkName();
    lines.push_back(name == LinkedListBench ? Row(name, "A", 100, 100) : Row(name, "A", 0, 0));
  }
  Calculate(lines);
  // "All" holds every category but thread scaling, which repeats other benchmarks' work,
  // and the long runs, which last minutes.
  double total = 0;
  for (NativeInt i = 0; i < BenchmarkRegistry.Length(); ++i)
    if (BenchmarkRegistry[i]->GetCategory() != bmThreadScaling && BenchmarkRegistry[i]->GetCategory() != bmLongRuns)
      total += GlobalWeights[i];
  // The win is worth 100, the rest 0, so the average is 100 times the benchmark's share of the
  // total weight.
  const double average = 100 * GlobalWeights[TScoreModel::FindRegisteredBenchmark(LinkedListBench)] / total;
  // The case under test needs an average below 1. Scaled against the best manager, the score would
  // be 100; scaled against 1, an average of 0.5 would give 50.
  ASSERT_LT(average, 1.0);
  EXPECT_NEAR(Group("All").MMScores[0].SpeedScore, average * 100, 1e-9);
  EXPECT_NEAR(Group("All").MMScores[0].MemoryScore, average * 100, 1e-9);
}

TEST_F(ScoreModelTest, RunsAreAveragedAsAHarmonicMean) {
  // A's runs average to (1/100 + 1/300) / 2 = 1/150, the same as B's single run of 150 ticks; an
  // arithmetic mean would be 200. C with 149 ticks is the best, so A and B agree on about 99.33
  // and not merely on the top score of 100.
  Calculate({Row(ReallocBench, "A", 100, 1000), Row(ReallocBench, "A", 300, 1000), Row(ReallocBench, "B", 150, 1000),
             Row(ReallocBench, "C", 149, 1000)});
  EXPECT_EQ(model.Scores[MM("A")][0].RunCount, 2);
  EXPECT_DOUBLE_EQ(model.Scores[MM("A")][0].SpeedScore, model.Scores[MM("B")][0].SpeedScore);
  EXPECT_LT(model.Scores[MM("A")][0].SpeedScore, 100);
}

TEST_F(ScoreModelTest, PeaksAreAveragedAsAHarmonicMeanOfKBPlus20000) {
  // A's two runs: 1/30000 and 1/60000 average to 1/40000, B's single run of 20000 KB.
  Calculate({Row(ReallocBench, "A", 100, 10000), Row(ReallocBench, "A", 100, 40000),
             Row(ReallocBench, "B", 100, 20000), Row(ReallocBench, "C", 100, 19999)});
  const TMMScore& a = model.Scores[MM("A")][0];
  EXPECT_EQ(a.RunCount, 2);
  EXPECT_DOUBLE_EQ(a.MemoryScore, model.Scores[MM("B")][0].MemoryScore);
  // C is the best with 19999 + 20000 = 39999, against 40000 for the average of A.
  EXPECT_NEAR(a.MemoryScore, 100.0 * 39999 / 40000, 1e-9);
  EXPECT_EQ(model.Scores[MM("C")][0].MemoryScore, 100);
  EXPECT_DOUBLE_EQ(a.SpeedScore, 100);
}

TEST_F(ScoreModelTest, RowsWithoutMeasurementGiveZeroButCount) {
  // The raw values are reciprocals, so a larger one is better. Zero and negative figures give 0,
  // which avoids a division by zero and ranks a failed measurement last.
  EXPECT_EQ(RawSpeed(0), 0);
  EXPECT_EQ(RawSpeed(-5), 0);
  EXPECT_EQ(RawSpeed(4), 0.25);
  EXPECT_EQ(RawMemory(0), 0);
  EXPECT_EQ(RawMemory(-1), 0);
  EXPECT_EQ(RawMemory(5000), 1.0 / 25000);
  // Each manager lacks one of the two figures: A has no ticks, B has no peak. The halves are
  // scored separately, so a missing figure costs only its own score and the other one still gets
  // 100.
  Calculate({Row(ReallocBench, "A", 0, 1000), Row(ReallocBench, "A", 0, 1000), Row(ReallocBench, "B", 100, 0)});
  const TMMScore& a = model.Scores[MM("A")][0];
  const TMMScore& b = model.Scores[MM("B")][0];
  EXPECT_EQ(a.RunCount, 2);
  EXPECT_EQ(a.SpeedScore, 0);
  EXPECT_EQ(a.MemoryScore, 100);
  EXPECT_EQ(b.SpeedScore, 100);
  EXPECT_EQ(b.MemoryScore, 0);
  // The benchmark counts in A's groups although A scored nothing in speed there.
  EXPECT_EQ(Group("All").MMScores[MM("A")].SpeedScore, 0);
}

TEST_F(ScoreModelTest, UnregisteredBenchmarkHasTheBaseClassAndWeightZero) {
  const std::vector<std::string> registered = {Row(ReallocBench, "A", 100, 1000), Row(ReallocBench, "B", 200, 3000)};
  Calculate(registered);
  // A copy, as the second calculation overwrites the groups.
  std::vector<TBenchmarkGroupResult> before = model.GroupResults;
  std::vector<std::string> lines = registered;
  lines.push_back(Row("My own bench", "B", 1, 1));
  lines.push_back(Row("My own bench", "A", 2, 2));
  Calculate(lines);
  const std::size_t k = Bench("My own bench");
  // Bench returns the size of the list for an unknown name, so this has to hold before k is used
  // as an index.
  ASSERT_LT(k, model.BenchmarkNames.size());
  // Compares addresses, so BaseBenchmarkClass() has to return the same object on each call.
  EXPECT_EQ(model.BenchmarkClasses[k], &BaseBenchmarkClass());
  EXPECT_EQ(model.BenchmarkWeights[k], 0);
  EXPECT_EQ(model.BenchmarkWeights[Bench(ReallocBench)], GlobalWeights[TScoreModel::FindRegisteredBenchmark(ReallocBench)]);
  // Speed weight 0.5 of the base class; B (T = 1, KB = 1) wins against A (T = 2, KB = 2).
  ExpectScores(model.Scores[MM("B")][k], 100, 100, 100, "B");
  // Speed is 1/2 against 1/1, so 50. Memory is 20001 / 20002 because 20000 KB is added to each
  // peak, which makes a difference of 1 KB almost vanish.
  ExpectScores(model.Scores[MM("A")][k], 50, 100 * 20001.0 / 20002, 25 + 50 * 20001.0 / 20002, "A");
  for (std::size_t g = 0; g < before.size(); ++g)
    for (std::size_t i = 0; i < 2; ++i) {
      EXPECT_DOUBLE_EQ(model.GroupResults[g].MMScores[i].CombinedScore, before[g].MMScores[i].CombinedScore);
      EXPECT_DOUBLE_EQ(model.GroupResults[g].MMScores[i].SpeedScore, before[g].MMScores[i].SpeedScore);
    }
}

// The rows of the users' programs change no default group, no default benchmark's
// scores and no count; the only change is the group "Your programs", last.
TEST_F(ScoreModelTest, ProgramRowsLeaveEveryDefaultScoreAsItIs) {
  const std::vector<std::string> longRuns = {"Long run: churn over time", "Long run: churn over time, 8 threads",
                                             "Large heap"};
  const std::vector<std::string> defaults = {Row(ReallocBench, "A", 100, 1000), Row(ReallocBench, "B", 200, 3000),
                                             Row(ReallocBench, "B", 150, 2500), Row(LinkedListBench, "A", 90, 800),
                                             Row(LinkedListBench, "C", 80, 900)};
  Calculate(defaults);
  const TBenchmarkGroupResults without = model.GroupResults;
  const std::vector<std::vector<TMMScore>> scoresWithout = model.Scores;
  const std::vector<std::string> namesWithout = model.BenchmarkNames;
  std::vector<std::string> lines = defaults;
  // The program's rows go between the default rows, not at the end, so the result must not depend
  // on their position. B and C already have default rows, so the manager indexes are the same in
  // both calculations.
  lines.insert(lines.begin() + 2, {Row("Usage Replay: app", "B", 10, 100), Row("Usage Replay: app", "C", 5000, 90000),
                                   Row("Usage Replay: app", "B", 12, 100)});
  Calculate(lines);
  // Exactly one more group. As it comes last, the indexes of all the others remain valid for the
  // comparison.
  ASSERT_EQ(model.GroupResults.size(), without.size() + 1);
  EXPECT_EQ(model.GroupResults.back().GroupName, "Your programs");
  for (std::size_t g = 0; g < without.size(); ++g) {
    const TBenchmarkGroupResult& group = model.GroupResults[g];
    EXPECT_EQ(group.GroupName, without[g].GroupName);
    EXPECT_FALSE(model.IsGroupMember(group, Bench("Usage Replay: app"))) << group.GroupName;
    for (std::size_t i = 0; i < model.MMNames.size(); ++i) {
      EXPECT_EQ(group.MMScores[i].SpeedScore, without[g].MMScores[i].SpeedScore) << group.GroupName;
      EXPECT_EQ(group.MMScores[i].MemoryScore, without[g].MMScores[i].MemoryScore) << group.GroupName;
      EXPECT_EQ(group.MMScores[i].CombinedScore, without[g].MMScores[i].CombinedScore) << group.GroupName;
    }
  }
  for (std::size_t k = 0; k < namesWithout.size(); ++k)
    for (std::size_t i = 0; i < model.MMNames.size(); ++i) {
      const std::string& name = namesWithout[k];
      // The benchmark is looked up by name, because an added name can shift the positions in the
      // sorted BenchmarkNames.
      const TMMScore& with = model.Scores[i][Bench(name)];
      EXPECT_EQ(with.RunCount, scoresWithout[i][k].RunCount) << name;
      EXPECT_EQ(with.CombinedScore, scoresWithout[i][k].CombinedScore) << name;
    }
}

// "Your programs" is the plain mean of the programs' scores (their global weight is 0),
// scaled so that the best manager gets 100, and holds nothing else.
TEST_F(ScoreModelTest, YourProgramsAveragesTheProgramsAlike) {
  Calculate({Row(ReallocBench, "A", 100, 1000), Row("Usage Replay: app", "A", 100, 1000),
             Row("Usage Replay: app", "B", 200, 3000), Row("Usage Replay: tool", "A", 300, 1000),
             Row("Usage Replay: tool", "B", 100, 1000), Row("Usage Replay Benchmark", "B", 1, 1)});
  const TBenchmarkGroupResult& programs = Group("Your programs");
  EXPECT_TRUE(programs.Programs);
  // The prefix includes the colon and the blank, so "Usage Replay Benchmark" is not a program
  // although its name begins alike.
  for (const std::string& name : model.BenchmarkNames)
    EXPECT_EQ(model.IsGroupMember(programs, Bench(name)), name.starts_with("Usage Replay: ")) << name;
  ExpectScores(model.Scores[MM("B")][Bench("Usage Replay: app")], 50, 91.30, 70.65, "B on app");
  ExpectScores(model.Scores[MM("A")][Bench("Usage Replay: tool")], 33.33, 100, 66.67, "A on tool");
  // Speed: A averages (100 + 33.33) / 2 = 66.67 and B 75, so A gets 88.89. Combined: 83.33 against
  // 85.33 gives 97.66. The combined score is averaged and scaled on its own; halving the sum of
  // A's final 88.89 and 100 would give 94.44 instead.
  ExpectScores(programs.MMScores[MM("A")], 88.89, 100, 97.66, "A");
  ExpectScores(programs.MMScores[MM("B")], 100, 95.65, 100, "B");
  ExpectScores(Group("All").MMScores[MM("A")], 100, 100, 100, "A in All");
}

TEST_F(ScoreModelTest, WithoutProgramRowsThereIsNoProgramsGroup) {
  // Two near misses of the prefix: one has no colon, the other no blank after it.
  Calculate({Row(ReallocBench, "A", 100, 1000), Row("Usage Replay Benchmark", "A", 1, 1), Row("Usage Replay:", "A", 1, 1)});
  EXPECT_EQ(model.GroupResults.size(), GroupCount());
  EXPECT_THROW(Group("Your programs"), std::runtime_error);
}

TEST_F(ScoreModelTest, NamesAreSortedAndCaseInsensitiveKeepingTheFirstSpelling) {
  Calculate({Row("reallocmem BENCHMARK", "GLIBC", 100, 1000), Row(ReallocBench, "glibc", 300, 1000),
             Row(ReallocBench, "b-mm", 100, 1000), Row(ReallocBench, "A-mm", 100, 1000)});
  // Sorting ignores case too: in plain ASCII order "GLIBC" would come before "b-mm".
  EXPECT_EQ(model.MMNames, (std::vector<std::string>{"A-mm", "b-mm", "GLIBC"}));
  EXPECT_EQ(model.BenchmarkNames, std::vector<std::string>{"reallocmem BENCHMARK"});
  // Rows whose names differ only in case are merged, here into two runs. The lookup has to use
  // "GLIBC", the first spelling, as MM compares exactly.
  EXPECT_EQ(model.Scores[MM("GLIBC")][0].RunCount, 2);
  EXPECT_EQ(model.BenchmarkClasses[0], BenchmarkRegistry[TScoreModel::FindRegisteredBenchmark(ReallocBench)]);
}

// One bad row never makes the whole file unscorable: it is left out and named.
TEST_F(ScoreModelTest, ARowThatCannotBeScoredIsLeftOutAndNamed) {
  // Only the first and third rows can be scored. The fifth has valid ticks and peak but a negative
  // sixth field, which is enough to leave it out even under the address-space measure. The last
  // has no separator; it is skipped without an entry in LeftOutRows.
  model.ResultLines = {Row(ReallocBench, "A", 100, 1000), "x;B;1;oops", Row(ReallocBench, "C", 100, 1000),
                       "x;D;-1;5", "x;E;1;5;t;-3", "no row"};
  model.CalculateScores();
  EXPECT_EQ(model.MMNames, (std::vector<std::string>{"A", "C"}));
  // The line numbers start at 1 and count all of ResultLines, so a row that is left out does not
  // shift the numbers of the ones after it.
  EXPECT_EQ(model.LeftOutRows, (std::vector<std::string>{"line 2: 'oops' is not a valid integer value",
                                                          "line 4: a figure is negative",
                                                          "line 5: a figure is negative"}));
  EXPECT_DOUBLE_EQ(model.GroupResults.at(0).MMScores.at(1).CombinedScore, 100.0);
  // A second calculation on good rows shows that the list is rebuilt each time and does not
  // accumulate.
  model.ResultLines = {Row(ReallocBench, "A", 100, 1000)};
  model.CalculateScores();
  EXPECT_TRUE(model.LeftOutRows.empty());
}

// A manager name with ';', '"' and a blank scores under its own name.
TEST_F(ScoreModelTest, QuotedNamesScoreUnderTheirOwnNames) {
  Calculate({ResultFileLine({ReallocBench, "my \"mm\"; v2", "t", "100", "1000", "T", ""}),
             Row(ReallocBench, "B", 200, 1000)});
  // The name comes back without the quoting of the file line, its separator and quotation marks
  // intact.
  EXPECT_EQ(model.MMNames, (std::vector<std::string>{"B", "my \"mm\"; v2"}));
  EXPECT_TRUE(model.LeftOutRows.empty());
}

TEST_F(ScoreModelTest, HooksComeWithTheNewNamesAndAfterTheScores) {
  std::vector<std::string> events;
  // This hook runs when the names and groups are new but Scores is still empty, as the 0 in the
  // expected event shows. A handler must therefore not index Scores yet.
  model.OnNamesChanged = [&] {
    events.push_back("names " + std::to_string(model.MMNames.size()) + " " + std::to_string(model.GroupResults.size()) +
                     " " + std::to_string(model.Scores.size()));
  };
  model.OnScoresCalculated = [&] {
    // The cast cuts off the decimals, so the event reads 100 only if the score is not even
    // slightly below it.
    events.push_back("scores " + std::to_string(static_cast<int>(model.GroupResults[0].MMScores[0].SpeedScore)));
  };
  Calculate({Row(ReallocBench, "A", 100, 1000), Row(ReallocBench, "B", 200, 3000)});
  EXPECT_EQ(events, (std::vector<std::string>{"names 2 " + std::to_string(GroupCount()) + " 0", "scores 100"}));
}

TEST(ScoreModel, FindRegisteredBenchmarkIgnoresTheCaseOfAsciiLetters) {
  // The expected values are positions in the registry, so these two lines also pin its first two
  // entries. Names are not trimmed: one trailing blank gives -1, the result for an unknown name.
  EXPECT_EQ(TScoreModel::FindRegisteredBenchmark("fragmentation TEST"), 0);
  EXPECT_EQ(TScoreModel::FindRegisteredBenchmark(ReallocBench), 1);
  EXPECT_EQ(TScoreModel::FindRegisteredBenchmark("Fragmentation Test "), -1);
  EXPECT_EQ(TScoreModel::FindRegisteredBenchmark(""), -1);
}

}  // namespace

// ---- The memory measure ----

namespace {

// Like Row, with the resident set in KB as the sixth field.
std::string RowWithResident(const std::string& benchmark, const std::string& mm, int ticks, int peak, int resident) {
  return JoinDelimitedText({benchmark, mm, std::to_string(ticks), std::to_string(peak), "20260102 03:04:05.006",
                            std::to_string(resident)});
}

// Derives from the other fixture to reuse its helpers while giving these tests a suite name of
// their own.
class MemoryMeasureTest : public ScoreModelTest {};

// A has the smaller address space, B the smaller resident set.
TEST_F(MemoryMeasureTest, TheResidentMeasureScoresTheSixthField) {
  const std::vector<std::string> lines = {RowWithResident(ReallocBench, "A", 100, 1000, 30000),
                                          RowWithResident(ReallocBench, "B", 100, 3000, 10000)};
  // The measure is not set before this call, so it also checks that the address space is the
  // default.
  Calculate(lines);
  const std::size_t k = Bench(ReallocBench);
  ExpectScores(model.Scores[MM("A")][k], 100, 100, 100, "address space, A");
  ExpectScores(model.Scores[MM("B")][k], 100, 21000.0 / 23000 * 100, (100 + 21000.0 / 23000 * 100) / 2, "address space, B");
  // Setting the measure changes no existing score; the rows have to be calculated again. The same
  // 20000 KB is added to the resident figure: 30000 / 50000 gives A 60, and 80 combined. The names
  // are unchanged, so k stays valid.
  model.MemoryMeasure = TMemoryMeasure::Resident;
  Calculate(lines);
  ExpectScores(model.Scores[MM("A")][k], 100, 30000.0 / 50000 * 100, (100 + 60) / 2.0, "resident, A");
  ExpectScores(model.Scores[MM("B")][k], 100, 100, 100, "resident, B");
  ExpectScores(Group("All").MMScores[MM("B")], 100, 100, 100, "resident, B in All");
}

// The figures after the resident one, the idle sample and the long runs' figures last
// among them, change no score: the same rows with every further field score as their
// five- and six-field lines.
TEST_F(MemoryMeasureTest, FurtherFieldsChangeNoScore) {
  const std::vector<std::string> old = {Row(ReallocBench, "A", 100, 1000), RowWithResident(ReallocBench, "B", 200, 3000, 2500),
                                        RowWithResident(LinkedListBench, "A", 150, 700, 800)};
  std::vector<std::string> newer;
  // A five-field line gets an empty resident field before the further ones.
  for (const std::string& line : old)
    newer.push_back(line + (SplitDelimitedText(line).size() == 5 ? ";" : "") + ";KK;40;1500;250;70;1;3;4;-12;0.5;1.002;12;34");
  // Under each measure the shorter lines give the expected scores for the longer ones, so the test
  // needs no figures of its own.
  for (const TMemoryMeasure measure : {TMemoryMeasure::AddressSpace, TMemoryMeasure::Resident}) {
    model.MemoryMeasure = measure;
    Calculate(old);
    const std::vector<std::vector<TMMScore>> before = model.Scores;
    const std::vector<TMMScore> all = Group("All").MMScores;
    Calculate(newer);
    ASSERT_EQ(model.Scores.size(), before.size());
    for (std::size_t mm = 0; mm < before.size(); ++mm)
      for (std::size_t k = 0; k < before[mm].size(); ++k) {
        const TMMScore& b = before[mm][k];
        ExpectScores(model.Scores[mm][k], b.SpeedScore, b.MemoryScore, b.CombinedScore, "benchmark " + std::to_string(k));
        // Under the resident measure this catches an empty sixth field that is read as a figure:
        // A's first row must stay at 0 runs there.
        EXPECT_EQ(model.Scores[mm][k].RunCount, b.RunCount);
      }
    for (std::size_t mm = 0; mm < all.size(); ++mm)
      ExpectScores(Group("All").MMScores[mm], all[mm].SpeedScore, all[mm].MemoryScore, all[mm].CombinedScore, "All");
  }
}

// A row without a resident figure is "not run" for the resident measure, not zero;
// under the address-space measure it scores as always.
TEST_F(MemoryMeasureTest, RowsWithoutAResidentFigureDoNotTakePartInResidentScores) {
  const std::vector<std::string> lines = {Row(ReallocBench, "Old", 100, 1000),
                                          RowWithResident(ReallocBench, "New", 200, 3000, 5000),
                                          Row(LinkedListBench, "New", 50, 500),
                                          RowWithResident(LinkedListBench, "New", 150, 700, 800)};
  model.MemoryMeasure = TMemoryMeasure::Resident;
  Calculate(lines);
  // Old keeps its place among the managers although none of its rows takes part.
  ASSERT_EQ(model.MMNames, (std::vector<std::string>{"New", "Old"}));
  EXPECT_EQ(model.Scores[MM("Old")][Bench(ReallocBench)].RunCount, 0);
  EXPECT_EQ(model.Scores[MM("New")][Bench(ReallocBench)].RunCount, 1);
  EXPECT_EQ(model.Scores[MM("New")][Bench(LinkedListBench)].RunCount, 1);
  // New has 100 in speed with twice the ticks of Old, because Old's row is out of the comparison
  // completely, its ticks included.
  ExpectScores(model.Scores[MM("New")][Bench(ReallocBench)], 100, 100, 100, "resident, New");
  ExpectScores(Group("All").MMScores[MM("Old")], 0, 0, 0, "resident, Old in All");

  model.MemoryMeasure = TMemoryMeasure::AddressSpace;
  Calculate(lines);
  EXPECT_EQ(model.Scores[MM("Old")][Bench(ReallocBench)].RunCount, 1);
  // All four rows count again, so New has two runs of the linked list where the resident measure
  // saw one.
  EXPECT_EQ(model.Scores[MM("New")][Bench(LinkedListBench)].RunCount, 2);
  ExpectScores(model.Scores[MM("Old")][Bench(ReallocBench)], 100, 100, 100, "address space, Old");
}

TEST(MemoryMeasure, SettingsAndNames) {
  EXPECT_EQ(ParseMemoryMeasure("address-space"), TMemoryMeasure::AddressSpace);
  EXPECT_EQ(ParseMemoryMeasure("resident"), TMemoryMeasure::Resident);
  // Settings are matched exactly: another case or an empty text gives no value, and the caller has
  // to handle that.
  EXPECT_EQ(ParseMemoryMeasure("Resident"), std::nullopt);
  EXPECT_EQ(ParseMemoryMeasure(""), std::nullopt);
  // The display names differ from the settings: "address space" has a blank where the setting has
  // a hyphen. EXPECT_STREQ compares the characters; EXPECT_EQ on C strings would compare pointers.
  EXPECT_STREQ(MemoryMeasureName(TMemoryMeasure::AddressSpace), "address space");
  EXPECT_STREQ(MemoryMeasureName(TMemoryMeasure::Resident), "resident set");
}

}  // namespace
