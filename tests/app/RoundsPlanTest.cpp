// The plan of interleaved rounds: the benchmark selection, the seeded order of the
// managers, the estimate of the time that remains.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "app/RoundsPlan.h"
#include "platform/Errors.h"

namespace {

std::vector<std::string> Names(const std::vector<const TBenchmarkClass*>& classes) {
  std::vector<std::string> names;
  for (const TBenchmarkClass* c : classes) names.push_back(c->GetBenchmarkName());
  return names;
}

TEST(RoundsPlan, SelectionByNameAndByGroupInRegistryOrder) {
  // Per category: its default benchmarks and all of its benchmarks.
  std::vector<std::string> defaults, categoryDefaults[CategoryCount], categoryAll[CategoryCount];
  std::string nonDefault;
  for (NativeInt i = 0; i < BenchmarkRegistry.Length(); ++i) {
    const TBenchmarkClass& c = *BenchmarkRegistry[i];
    categoryAll[c.GetCategory()].push_back(c.GetBenchmarkName());
    if (!c.IsDefaultBenchmark()) {
      if (nonDefault.empty()) nonDefault = c.GetBenchmarkName();
      continue;
    }
    defaults.push_back(c.GetBenchmarkName());
    categoryDefaults[c.GetCategory()].push_back(c.GetBenchmarkName());
  }
  EXPECT_EQ(Names(SelectBenchmarks("")), defaults);
  EXPECT_EQ(Names(SelectBenchmarks("All")), defaults);
  for (int c = 0; c < CategoryCount; ++c)
    EXPECT_EQ(Names(SelectBenchmarks(std::string("Category: ") + CategoryNames[c])),
              categoryDefaults[c].empty() ? categoryAll[c] : categoryDefaults[c])
        << CategoryNames[c] << ": its defaults, or every member where it has none";
  EXPECT_EQ(Names(SelectBenchmarks(" Small upsize benchmark |Small upsize benchmark|")),
            std::vector<std::string>{"Small upsize benchmark"})
      << "blanks around entries, each benchmark once";
  ASSERT_FALSE(nonDefault.empty());
  EXPECT_EQ(Names(SelectBenchmarks(nonDefault)), std::vector<std::string>{nonDefault}) << "named: run even if not default";
  try {
    SelectBenchmarks("Small upsize benchmark|No such thing");
    ADD_FAILURE() << "an unknown entry is refused";
  } catch (const EQuillbarError& e) {
    EXPECT_NE(std::string(e.what()).find("'No such thing' is neither a benchmark"), std::string::npos) << e.what();
  }
}

TEST(RoundsPlan, EveryRoundAndBenchmarkGetsItsOwnShuffleFromTheSeed) {
  const TRoundsOrder order(42, 20, 10, 3), again(42, 20, 10, 3), other(43, 20, 10, 3);
  std::set<std::vector<std::size_t>> seen;
  bool differs = false;
  for (int r = 0; r < 20; ++r)
    for (std::size_t b = 0; b < 10; ++b) {
      std::vector<std::size_t> sorted = order.Managers(r, b);
      seen.insert(sorted);
      std::sort(sorted.begin(), sorted.end());
      EXPECT_EQ(sorted, (std::vector<std::size_t>{0, 1, 2}));
      EXPECT_EQ(order.Managers(r, b), again.Managers(r, b));
      differs = differs || order.Managers(r, b) != other.Managers(r, b);
    }
  EXPECT_EQ(seen.size(), 6u) << "every order of three managers occurs in 200 shuffles";
  EXPECT_TRUE(differs) << "another seed, another order";
}

TEST(RoundsPlan, TheEstimateUsesEachBenchmarksOwnDurations) {
  // Two rounds of two benchmarks for two managers: eight runs.
  TRoundsClock clock(2, 2, 2);
  EXPECT_EQ(clock.Remaining(), 0) << "nothing to estimate from";
  clock.Record(0, 1);
  clock.Record(0, 3);
  // Benchmark 1 unknown: the mean of 2 s; benchmark 0: its own mean of 2 s. Six runs.
  EXPECT_DOUBLE_EQ(clock.Remaining(), 12);
  clock.Record(1, 5);
  clock.Record(1, 5);
  // Round 2: two runs of benchmark 0 (2 s each), two of benchmark 1 (5 s each).
  EXPECT_DOUBLE_EQ(clock.Remaining(), 14);
  EXPECT_DOUBLE_EQ(clock.Spent(), 14);
}

TEST(RoundsPlan, DurationsReadAsAPersonSaysThem) {
  EXPECT_EQ(DurationText(0), "0 s");
  EXPECT_EQ(DurationText(59.4), "59 s");
  EXPECT_EQ(DurationText(65), "1 min 05 s");
  EXPECT_EQ(DurationText(3723), "1 h 02 min");
}

}  // namespace
