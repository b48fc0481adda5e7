// The latency runs beside the results file: saved and read back whole, the latest run
// of each manager, a file that is not a run left out and named.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/Files.h"
#include "results/LatencyRuns.h"
#include "tests/support/TestSupport.h"

namespace {

// Derives all six times from p50, so a single number tells which run was read back: 30 gives 30,
// 60, 90, 120, 150 and 180.
TLatencyRun SomeRun(const std::string& benchmark, const std::string& mm, const std::string& time, double p50) {
  TLatencyRun run{benchmark, mm, time, {}};
  run.Figures.Every = 3;
  run.Figures.TicksPerNs = 2.5;
  run.Figures.FloorNs = 10;
  for (TLatencyLadder& ladder : run.Figures.Kinds) {
    ladder.Count = 1000;
    ladder.Ns = {p50, 2 * p50, 3 * p50, 4 * p50, 5 * p50, 6 * p50};
  }
  // Has to come after the loop, which gives every kind a count of 1000. It leaves one kind without
  // calls.
  run.Figures.Kinds[2].Count = 0;
  return run;
}

TEST(LatencyRunFiles, RunsReadBackAndTheLatestOfEachManagerIsShown) {
  TScratchFolder scratch;
  const std::string results = scratch.File("DEVazez_GCC12.csv");
  const std::string file = SaveLatencyRun(results, SomeRun("Bench: one/two", "glibc-2.36", "20260101 10:00:00.000", 20));
  // rfind with position 0 only looks at the start, so a result of 0 means that the path begins
  // with the folder.
  EXPECT_EQ(file.rfind(LatencyFolder(results), 0), 0u) << file;
  EXPECT_EQ(file.find('/', LatencyFolder(results).size()), std::string::npos) << "the name's slash is encoded";
  // Same benchmark and manager, one hour later: it must be stored beside the first run and not
  // over it.
  SaveLatencyRun(results, SomeRun("Bench: one/two", "glibc-2.36", "20260101 11:00:00.000", 30));
  SaveLatencyRun(results, SomeRun("Bench: one/two", "jemalloc-5.3.0", "20260101 09:00:00.000", 40));
  SaveLatencyRun(results, SomeRun("Other", "glibc-2.36", "20260101 09:00:00.000", 50));
  // Cut off in the middle of the object, so it cannot be parsed. It must be reported and must not
  // stop the other four from loading.
  ReplaceFileAtomically(LatencyFolder(results) + "broken.json", "{\"benchmark\": 1");
  std::vector<std::string> unreadable;
  const std::vector<TLatencyRun> runs = LoadLatencyRuns(results, unreadable);
  EXPECT_EQ(runs.size(), 4u);
  ASSERT_EQ(unreadable.size(), 1u);
  EXPECT_NE(unreadable[0].find("broken.json"), std::string::npos);

  const std::vector<TLatencyRun> latest = LatestLatencyRuns(runs, "Bench: one/two");
  ASSERT_EQ(latest.size(), 2u);
  EXPECT_EQ(latest[0].MemoryManager, "glibc-2.36");
  EXPECT_EQ(latest[0].TimeRan, "20260101 11:00:00.000");
  EXPECT_EQ(latest[0].Figures.Every, 3u);
  // 6 * 30 = 180 belongs to the run of 11:00; the earlier one would give 120.
  EXPECT_DOUBLE_EQ(latest[0].Figures.Kinds[0].Ns[5], 180);
  EXPECT_EQ(latest[0].Figures.Kinds[2].Count, 0u);
  EXPECT_EQ(latest[1].MemoryManager, "jemalloc-5.3.0");
  // Without a benchmark named, the latest run of each benchmark and manager counts: four runs less
  // the one replaced.
  EXPECT_EQ(LatestLatencyRuns(runs).size(), 3u);

  const std::vector<std::string> table = LatencyReportTable(latest);
  // Gives the end iterator when no line matches, so each use is checked before it is dereferenced.
  const auto lineWith = [&](const std::string& text) {
    return std::find_if(table.begin(), table.end(), [&](const std::string& l) { return l.find(text) != std::string::npos; });
  };
  ASSERT_NE(lineWith("glibc-2.36"), table.end());
  EXPECT_NE(lineWith("glibc-2.36")->find("30.0"), std::string::npos) << *lineWith("glibc-2.36");
  ASSERT_NE(lineWith("resize"), table.end());
  EXPECT_NE(lineWith("resize")->find(" -"), std::string::npos) << "an empty kind shows no times";
  EXPECT_NE(LatencyReportJson(latest).find("\"jemalloc-5.3.0\""), std::string::npos);
}

TEST(LatencyRunFiles, NoFolderMeansNoRuns) {
  TScratchFolder scratch;
  std::vector<std::string> unreadable;
  // Nothing was saved, so the folder does not exist. That counts as no runs and not as an
  // unreadable file.
  EXPECT_TRUE(LoadLatencyRuns(scratch.File("DEVazez_GCC12.csv"), unreadable).empty());
  EXPECT_TRUE(unreadable.empty());
  EXPECT_EQ(LatencyReportJson({}), "{\n  \"runs\": [],\n  \"unit\": \"ns\"\n}\n");
}

}  // namespace
