// The long runs at length: one minute on one and on eight threads under a manager that
// never reuses freed memory and under glibc; ten minutes of the recorded logs, whose
// usage timeline stays bounded and covers the whole run; and "Large heap" at 4G on
// every build, which ends with a row or "Out of memory", never a kill.
#include <gtest/gtest.h>

#include "framework/UsageTimeline.h"
#include "platform/Files.h"
#include "results/BenchmarkResults.h"
#include "results/UsageTimelines.h"
#include "tests/replay/LongRunFixture.h"
#include "tests/support/TestSupport.h"

namespace {

class OneMinute : public ::testing::TestWithParam<std::string> {};

TEST_P(OneMinute, AManagerThatNeverReusesMemoryCreepsAndGlibcStaysFlat) {
  const std::string& name = GetParam();
  TLongRunFolder withoutReuse(1000000), glibc(1000000);
  const TChildResult leaking = withoutReuse.Run(name, "1", true);
  ASSERT_EQ(leaking.ExitCode, 0) << leaking.Stdout << leaking.Stderr;
  const TChildResult reusing = glibc.Run(name, "1", false);
  ASSERT_EQ(reusing.ExitCode, 0) << reusing.Stdout << reusing.Stderr;
  const TChildResult leakingStats = withoutReuse.Stats(), reusingStats = glibc.Stats();
  std::printf("%s%s", leakingStats.Stdout.c_str(), reusingStats.Stdout.c_str());
  const auto creep = LongRunLineOf(leakingStats.Stdout, name, ResultMMName);
  const auto flat = LongRunLineOf(reusingStats.Stdout, name, ResultMMName);
  ASSERT_TRUE(creep) << leakingStats.Stdout;
  ASSERT_TRUE(flat) << reusingStats.Stdout;
  EXPECT_GT(creep->Slope, 20000);
  EXPECT_LT(flat->Slope, 0.02 * creep->Slope);
  EXPECT_LT(creep->LiveAtEndKB, 1024);
  EXPECT_LT(flat->LiveAtEndKB, 1024);
}

INSTANTIATE_TEST_SUITE_P(Threads, OneMinute,
                         ::testing::Values("Long run: churn over time", "Long run: churn over time, 8 threads"),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                           return std::string(info.index == 0 ? "OneThread" : "EightThreads");
                         });

// A scratch folder with the glibc build and links to the recorded logs.
std::string ProgramWithRecordedLogs(const TScratchFolder& folder, const std::string& manager) {
  const std::string copy = folder.CopyExecutable(ManagerExecutable(manager));
  for (const std::string& name : LongRunBenchmarks::RecordedLogNames())
    if (FileExists(BinPath(name))) std::filesystem::create_symlink(BinPath(name), folder.File(name));
  return copy;
}

TEST(TenMinutes, TheTimelineStaysBoundedAndCoversTheWholeRun) {
  const std::string name = "Long run: churn over time";
  for (const std::string& log : LongRunBenchmarks::RecordedLogNames())
    if (!FileExists(BinPath(log))) GTEST_SKIP() << "make logs records " << log;
  TScratchFolder folder;
  const std::string program = ProgramWithRecordedLogs(folder, "glibc");
  const TChildResult run = RunChild({program, "--run", name}, {"QUILLBAR_PAUSES=none"}, folder.Path());
  ASSERT_EQ(run.ExitCode, 0) << run.Stdout << run.Stderr;
  TResultsList results(folder.File(std::string("DEVazez_") + CompilerName + ".csv"));
  results.ReloadResults();
  ASSERT_EQ(results.ResultCount(), 1);
  const BenchmarkResult& row = results.Row(0);
  const std::optional<TUsageTimelinePoints> points =
      LoadTimeline(TimelineFile(results.FileName(), row.Benchmark, row.MemoryManager, row.TimeRan));
  ASSERT_TRUE(points);
  // Halved at least once, never beyond the buffer.
  EXPECT_LE(points->size(), TUsageTimeline::DefaultCapacity);
  EXPECT_GE(points->size(), TUsageTimeline::DefaultCapacity / 2);
  // From the first seconds to the last, in time order, and spread over the whole run:
  // each half holds a good share of the samples (a halving that lost either half would
  // leave it none; a machine that stalls the run for a while shifts the shares a little).
  EXPECT_LT(points->front().Ms, 2000);
  EXPECT_GT(points->back().Ms, 599000);
  std::size_t firstHalf = 0;
  for (std::size_t i = 0; i < points->size(); ++i) {
    if (i > 0) {
      EXPECT_GE((*points)[i].Ms, (*points)[i - 1].Ms) << i;
    }
    if ((*points)[i].Ms < points->back().Ms / 2) ++firstHalf;
  }
  EXPECT_GT(firstHalf, points->size() / 4);
  EXPECT_LT(firstHalf, points->size() * 3 / 4);
  EXPECT_FALSE(row.Figure(rfResidentSlope).empty());
  EXPECT_FALSE(row.Figure(rfLiveAtEndKB).empty());
}

class LargeHeapAt4G : public ::testing::TestWithParam<std::string> {};

TEST_P(LargeHeapAt4G, EndsWithARowOrOutOfMemoryNeverAKill) {
  if (!FileExists(ManagerExecutable(GetParam()))) GTEST_SKIP() << "not built";
  TScratchFolder folder;
  const std::string program = folder.CopyExecutable(ManagerExecutable(GetParam()));
  const TChildResult run =
      RunChild({program, "--run", "Large heap"}, {"QUILLBAR_PAUSES=none", "QUILLBAR_LARGE_HEAP=4G"}, folder.Path());
  std::printf("%s%s", run.Stdout.c_str(), run.Stderr.c_str());
  EXPECT_EQ(run.Signal, 0);
  const bool row = run.Stdout.find(" Large heap ") != std::string::npos && run.Stdout.find("MTicks =") != std::string::npos;
  const bool outOfMemory = run.Stdout.find("\nLarge heap: Out of memory\n") != std::string::npos;
  const bool refused = run.Stdout.find("\nLarge heap: Skipped\nA live set of 4G") != std::string::npos;
  EXPECT_TRUE(row || outOfMemory || refused) << run.Stdout << run.Stderr;
  EXPECT_EQ(run.ExitCode, row || refused ? 0 : 1);
  EXPECT_EQ(run.Stdout.find("ended by SIG"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Managers, LargeHeapAt4G, ::testing::ValuesIn(BuiltManagers()),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

}  // namespace
