// The thread-scaling figures of a results file: medians per manager and thread count
// turned into calls per second, in registry order, and the --stats table.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "results/DelimitedText.h"
#include "results/ThreadScaling.h"

namespace {

std::string Row(const std::string& benchmark, const std::string& mm, int ticks) {
  // Peak and time are fixed, because the figures tested here depend only on benchmark, manager and
  // ticks.
  return JoinDelimitedText({benchmark, mm, std::to_string(ticks), "1000", "20260102 03:04:05.006"});
}

// These names must match registered benchmarks exactly: the thread count and the number of calls
// come from the registry entry found by name.
const std::string HandOff1 = "Scaling: Batch hand-off, 1 thread";
const std::string HandOff4 = "Scaling: Batch hand-off, 4 threads";
const std::string Rotation2 = "Scaling: Rotating ownership, 2 threads";
// One MTick is one millisecond.
constexpr double TicksPerSecond = 1048576.0 * 1000;

}  // namespace

TEST(ThreadScaling, MediansPerManagerAndThreadCountAsCallsPerSecond) {
  TScoreModel model;
  // The rows are out of order on purpose: B before A, four threads before one, and A's ticks as
  // 100, 300, 200. "Server pool" has no scaling point and must not appear among the works.
  model.ResultLines = {Row(HandOff4, "B", 50),  Row(HandOff1, "B", 400), Row(HandOff1, "A", 100),
                       Row(HandOff1, "A", 300), Row(HandOff1, "A", 200), Row(Rotation2, "A", 10),
                       Row("Server pool", "A", 10)};
  model.CalculateScores();
  ASSERT_TRUE(HasThreadScalingRuns(model));
  const std::vector<TScalingWork> works = ThreadScalingWorks(model, TicksPerSecond);
  ASSERT_EQ(works.size(), 2u);
  // The title is not cut from the benchmark name, which says only "Batch hand-off".
  EXPECT_EQ(works[0].Work, "Batch hand-off, any to any");
  EXPECT_EQ(works[1].Work, "Rotating ownership");
  ASSERT_EQ(works[0].Curves.size(), 2u);
  const TScalingCurve& a = works[0].Curves[0];
  const TScalingCurve& b = works[0].Curves[1];
  EXPECT_EQ(a.MemoryManager, "A");
  ASSERT_EQ(a.Points.size(), 1u);
  EXPECT_EQ(a.Points[0].Threads, 1);
  EXPECT_EQ(a.Points[0].Runs, 3);
  EXPECT_DOUBLE_EQ(a.Points[0].MedianMTicks, 200);
  // 32,000,000 calls in 0.2 s.
  EXPECT_DOUBLE_EQ(a.Points[0].CallsPerSecond, 160e6);
  EXPECT_EQ(b.MemoryManager, "B");
  ASSERT_EQ(b.Points.size(), 2u);
  EXPECT_EQ(b.Points[0].Threads, 1);
  EXPECT_EQ(b.Points[1].Threads, 4);
  // The 32,000,000 calls are the total over all threads, not per thread: 50 MTicks are 0.05 s, and
  // 32,000,000 / 0.05 = 640 million.
  EXPECT_DOUBLE_EQ(b.Points[1].CallsPerSecond, 640e6);
  const std::int64_t rotationCalls =
      BenchmarkRegistry[TScoreModel::FindRegisteredBenchmark(Rotation2)]->GetScalingPoint()->Operations;
  // 10 MTicks are 0.01 s. The number of calls is read from the registry, so it may change there
  // without breaking this line.
  EXPECT_DOUBLE_EQ(works[1].Curves[0].Points[0].CallsPerSecond, rotationCalls / 0.01);

  const std::vector<std::string> table = ThreadScalingTable(model, TicksPerSecond);
  // Each work takes a blank line, a title, a header and one line per manager: 5 for the hand-off
  // with A and B, 4 for the rotation with A alone.
  ASSERT_EQ(table.size(), 9u);
  EXPECT_EQ(table[0], "");
  EXPECT_EQ(table[1],
            "Thread scaling: Batch hand-off, any to any, million calls per second at each thread count (median "
            "MTicks, runs)");
  EXPECT_EQ(table[2], "Manager                     1                     4");
  // The columns cover the thread counts of all managers together; A never ran four threads, so its
  // cell holds a dash.
  EXPECT_EQ(table[3], "A        160.00 (    200,  3)                     -");
  EXPECT_EQ(table[4], "B         80.00 (    400,  1)  640.00 (     50,  1)");
}

TEST(ThreadScaling, NoScalingRunsGiveNoFigures) {
  TScoreModel model;
  // The model has a valid run, but one without a scaling point, so even the table's titles are
  // left out.
  model.ResultLines = {Row("Server pool", "A", 10)};
  model.CalculateScores();
  EXPECT_FALSE(HasThreadScalingRuns(model));
  EXPECT_TRUE(ThreadScalingWorks(model, TicksPerSecond).empty());
  EXPECT_TRUE(ThreadScalingTable(model, TicksPerSecond).empty());
}
