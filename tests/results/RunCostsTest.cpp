// The medians of the span's cost figures per benchmark and manager, from rows with and
// without them.
#include <gtest/gtest.h>

#include "results/DelimitedText.h"
#include "results/RunCosts.h"

namespace {

// A row with the further figures after the kinds: resident at end, user and system
// microseconds, minor and major faults, voluntary and involuntary switches.
std::string Row(const std::string& benchmark, const std::string& mm, std::vector<std::string> figures) {
  // These seven columns come before the cost figures. The caller decides how many figures follow,
  // which lets the tests add or omit the idle sample.
  std::vector<std::string> fields = {benchmark, mm, "10", "100", "t", "90", "KK"};
  fields.insert(fields.end(), figures.begin(), figures.end());
  return JoinDelimitedText(fields);
}

// Rows are grouped by benchmark and manager without regard to case, and a row counts only if its
// figures can be read. One bad field removes the whole row: B's "x" leaves it a single run, so its
// other figures are not used either.
TEST(RunCosts, MediansOverTheRowsThatHaveTheFigures) {
  TScoreModel model;
  model.ResultLines = {
      Row("Fragmentation Test", "A", {"10", "1000", "200", "30", "0", "1", "2"}),
      Row("Fragmentation Test", "A", {"30", "3000", "600", "50", "2", "3", "4"}),
      Row("Fragmentation Test", "A", {"20", "2000", "400", "40", "1", "2", "3"}),
      Row("fragmentation test", "a", {"40", "4000", "800", "60", "3", "4", "5"}),  // the same pair
      Row("Fragmentation Test", "B", {"5", "500", "100", "9", "0", "0", "0"}),
      Row("Fragmentation Test", "B", {"5", "x", "100", "9", "0", "0", "0"}),  // not a number: left out
      JoinDelimitedText({"Fragmentation Test", "C", "10", "100", "t", "90"}),    // an older row: none
      Row("Small upsize benchmark", "B", {"7", "700", "70", "7", "0", "7", "7"}),
  };
  model.CalculateScores();
  const std::vector<TRunCost> costs = RunCosts(model);
  ASSERT_EQ(costs.size(), 3u);
  // The group keeps the spelling "A", though one of its rows says "a".
  EXPECT_EQ(costs[0].MemoryManager, "A");
  EXPECT_EQ(costs[0].Runs, 4);
  // With four runs each median is the mean of the middle two: 10, 20, 30, 40 give 25, and the
  // major faults 0, 1, 2, 3 give 1.5. Halves are exact in binary, so comparing with EXPECT_EQ
  // works.
  const std::array<double, 7> a = {25, 2500, 500, 45, 1.5, 2.5, 3.5};
  EXPECT_EQ(costs[0].Medians, a);
  EXPECT_EQ(costs[1].MemoryManager, "B");
  EXPECT_EQ(costs[1].Runs, 1);
  EXPECT_EQ(costs[1].Medians[1], 500);
  EXPECT_EQ(costs[2].Benchmark, "Small upsize benchmark");
  const std::vector<std::string> table = RunCostTable(model);
  ASSERT_EQ(table.size(), 2u + costs.size());
  // Times in milliseconds: 2500 us is 2.5 ms.
  EXPECT_NE(table[2].find(" 2.5 "), std::string::npos) << table[2];
  EXPECT_EQ(table[2].find("Fragmentation Test"), 0u);
}

TEST(RunCosts, TheIdleSampleOverTheRowsThatHaveIt) {
  TScoreModel model;
  const std::vector<std::string> cost = {"10", "1000", "200", "30", "0", "1", "2"};
  std::vector<std::string> idle = cost;
  // An eighth field that is present but empty must count the same as one that is absent.
  idle.push_back("");
  model.ResultLines = {Row("Fragmentation Test", "A", cost), Row("Fragmentation Test", "A", idle)};
  for (const char* kb : {"300", "100", "200"}) {
    // Only the last field changes from row to row; the seven costs stay the same.
    idle.back() = kb;
    model.ResultLines.push_back(Row("Fragmentation Test", "A", idle));
  }
  model.ResultLines.push_back(Row("Fragmentation Test", "B", cost));
  model.CalculateScores();
  const std::vector<TRunCost> costs = RunCosts(model);
  ASSERT_EQ(costs.size(), 2u);
  // A has five rows with costs, but only three with an idle sample, so the two counts are kept
  // apart. The idle median is taken over 100, 200 and 300 alone; the missing samples do not count
  // as 0.
  EXPECT_EQ(costs[0].Runs, 5);
  EXPECT_EQ(costs[0].IdleRuns, 3);
  EXPECT_EQ(costs[0].ResidentAfterIdleKB, 200);
  // No sample at all leaves the value unset, which a reader must tell apart from 0 KB.
  EXPECT_FALSE(costs[1].ResidentAfterIdleKB);
  const std::vector<std::string> table = RunCostTable(model);
  ASSERT_EQ(table.size(), 4u);
  EXPECT_NE(table[1].find("Res after idle (K)"), std::string::npos);
  // The idle figure is the last column, so A's line has to end with it.
  EXPECT_EQ(table[2].substr(table[2].size() - 4), " 200") << table[2];
  EXPECT_EQ(table[3].find(" 200"), std::string::npos) << table[3];
}

TEST(RunCosts, NoRowWithTheFiguresGivesNoTable) {
  TScoreModel model;
  model.ResultLines = {JoinDelimitedText({"Fragmentation Test", "C", "10", "100", "t"})};
  model.CalculateScores();
  // The row ends before any cost figure, and the table is then empty, without its headings.
  EXPECT_TRUE(RunCostTable(model).empty());
}

}  // namespace
