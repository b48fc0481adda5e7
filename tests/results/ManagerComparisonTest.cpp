// The comparison table: medians relative to the best of each row, shades, the score
// rows first, the benchmarks by category, and its CSV.
#include <gtest/gtest.h>

#include "results/DelimitedText.h"
#include "results/ManagerComparison.h"

namespace {

// Registered benchmarks of two categories: realloc (category 0) and the linked list (6).
const std::string ReallocBench = "ReallocMem benchmark";
const std::string LinkedListBench = "Linked-list container benchmark";

// The row ends after the time stamp, so the peak is the only memory figure the comparison can use.
std::string Row(const std::string& benchmark, const std::string& mm, int ticks, int peak) {
  return JoinDelimitedText({benchmark, mm, std::to_string(ticks), std::to_string(peak), "20260102 03:04:05.006"});
}

// Three managers, repeated runs; C never ran the linked list.
TComparisonTable Fixture() {
  TScoreModel model;
  // The linked list comes first here although its category is the later one, so the table has to
  // sort the rows itself. A's realloc runs are also out of order: ticks 100, 140, 120 have the
  // median 120, and memory 2000, 2000, 2600 has the median 2000. C's two runs, 105 and 115, give
  // 110.
  model.ResultLines = {Row(LinkedListBench, "A", 300, 1000), Row(LinkedListBench, "B", 100, 4000),
                       Row(ReallocBench, "A", 100, 2000),    Row(ReallocBench, "A", 140, 2000),
                       Row(ReallocBench, "A", 120, 2600),    Row(ReallocBench, "B", 200, 1000),
                       Row(ReallocBench, "C", 105, 1500),    Row(ReallocBench, "C", 115, 1500)};
  model.CalculateScores();
  return BuildComparisonTable(model);
}

TEST(ManagerComparison, EachFigureIsItsMedianRelativeToTheBestOfTheRow) {
  const TComparisonTable table = Fixture();
  ASSERT_EQ(table.Managers, (std::vector<std::string>{"A", "B", "C"}));
  // Two score rows and two benchmark rows. The fixed indices 2 and 3 below rely on this count and
  // order.
  ASSERT_EQ(table.Rows.size(), 4u);
  EXPECT_TRUE(table.Rows[0].Summary && table.Rows[1].Summary) << "the scores come first";
  const TComparisonRow& realloc = table.Rows[2];
  EXPECT_EQ(realloc.Name, ReallocBench) << "category 0 before category 6";
  EXPECT_FALSE(realloc.Summary);
  struct TExpected {
    double Value, Relative;
    int Shade;
  };
  // C's 110 is the lowest median, so it is the divisor of the whole row: A gets 120 / 110, about
  // 1.09, and B gets 200 / 110, about 1.82.
  const TExpected time[] = {{120, 120.0 / 110, 1}, {200, 200.0 / 110, 3}, {110, 1.0, 0}};
  // The best is found separately for memory, where B's 1000 leads although B is the slowest.
  // Ratios of 1.5 here and 1.82 above share shade 3, while exactly 2.0 already gets shade 4.
  const TExpected memory[] = {{2000, 2.0, 4}, {1000, 1.0, 0}, {1500, 1.5, 3}};
  for (std::size_t mm = 0; mm < 3; ++mm) {
    EXPECT_DOUBLE_EQ(realloc.Time[mm].Value, time[mm].Value) << mm;
    EXPECT_DOUBLE_EQ(realloc.Time[mm].Relative, time[mm].Relative) << mm;
    EXPECT_EQ(realloc.Time[mm].Shade, time[mm].Shade) << mm;
    EXPECT_DOUBLE_EQ(realloc.Memory[mm].Value, memory[mm].Value) << mm;
    EXPECT_DOUBLE_EQ(realloc.Memory[mm].Relative, memory[mm].Relative) << mm;
    EXPECT_EQ(realloc.Memory[mm].Shade, memory[mm].Shade) << mm;
  }
  const TComparisonRow& list = table.Rows[3];
  EXPECT_EQ(list.Group, "Memory Access Speed");
  // A's 300 ticks against B's 100. C has no cell to compare, so it neither sets the best nor gets
  // a text.
  EXPECT_DOUBLE_EQ(list.Time[0].Relative, 3.0);
  EXPECT_FALSE(list.Time[2].Present) << "C did not run it";
  EXPECT_EQ(FormatRelative(list.Time[2]), "");
  EXPECT_EQ(FormatRelative(list.Time[0]), "3.00");
}

TEST(ManagerComparison, ScoreRowsAreRelativeToTheHighestScore) {
  const TComparisonTable table = Fixture();
  for (const TComparisonRow& row : {table.Rows[0], table.Rows[1]}) {
    double best = 0;
    for (const TComparisonCell& cell : row.Time) best = std::max(best, cell.Value);
    for (const TComparisonCell& cell : row.Time) {
      ASSERT_TRUE(cell.Present);
      // A higher score is better, so the division is turned round: best over value. The best
      // manager still gets 1.0 and the others more, as in the benchmark rows. C has a score too,
      // although it skipped one benchmark.
      EXPECT_DOUBLE_EQ(cell.Relative, best / cell.Value) << row.Name;
      EXPECT_GE(cell.Relative, 1.0);
    }
  }
}

TEST(ManagerComparison, TheCsvHoldsEveryRowWithItsRelativeFiguresAndMedians) {
  const std::vector<std::string> lines = ComparisonCsvLines(Fixture());
  ASSERT_EQ(lines.size(), 5u);
  const std::vector<std::string> header = SplitDelimitedText(lines[0]);
  // Two leading columns, then a time and a memory ratio for each of the three managers, then their
  // medians in the same order.
  ASSERT_EQ(header.size(), 2u + 4 * 3);
  EXPECT_EQ(header[2], "A time (relative)");
  EXPECT_EQ(header[3], "A memory, address space (relative)");
  const std::vector<std::string> realloc = SplitDelimitedText(lines[3]);
  ASSERT_EQ(realloc.size(), header.size());
  EXPECT_EQ(realloc[0], ReallocBench);
  EXPECT_EQ(realloc[2], "1.09");
  // Column 6 is C's time ratio: two leading columns plus two for A and two for B. Column 8 is the
  // first after the six ratios, so it holds A's median time.
  EXPECT_EQ(realloc[6], "1.00");
  EXPECT_EQ(realloc[8], "120.0");
  const std::vector<std::string> list = SplitDelimitedText(lines[4]);
  EXPECT_EQ(list[6], "") << "no figure for a manager without runs";
}

TEST(ManagerComparison, AnEmptyModelGivesAnEmptyTable) {
  TScoreModel model;
  model.CalculateScores();
  const TComparisonTable table = BuildComparisonTable(model);
  // Without managers the two score rows are missing as well, so callers can't count on Rows[0].
  EXPECT_TRUE(table.Managers.empty());
  EXPECT_TRUE(table.Rows.empty());
}

}  // namespace
