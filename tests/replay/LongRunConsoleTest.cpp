// A short long run (6 s) through the glibc build's console, under a manager that never
// reuses freed memory and under glibc itself: --stats prints both slopes, the first
// clearly above zero, the second within noise of zero, with the same flat live set.
// The runs of a minute are in long/.
#include <gtest/gtest.h>

#include "tests/replay/LongRunFixture.h"

namespace {

TEST(LongRunConsole, AManagerThatNeverReusesMemoryCreepsAndGlibcDoesNot) {
  const std::string name = "Long run: churn over time";
  // Short passes: 64 KB every few milliseconds for the manager whose free does nothing.
  TLongRunFolder withoutReuse(250000), glibc(250000);
  const TChildResult leaking = withoutReuse.Run(name, "0.1", true);
  ASSERT_EQ(leaking.ExitCode, 0) << leaking.Stdout << leaking.Stderr;
  const TChildResult reusing = glibc.Run(name, "0.1", false);
  ASSERT_EQ(reusing.ExitCode, 0) << reusing.Stdout << reusing.Stderr;
  // The progress line carries the figures too.
  EXPECT_NE(leaking.Stdout.find("    Slope = "), std::string::npos) << leaking.Stdout;
  const TChildResult leakingStats = withoutReuse.Stats(), reusingStats = glibc.Stats();
  const auto creep = LongRunLineOf(leakingStats.Stdout, name, ResultMMName);
  const auto flat = LongRunLineOf(reusingStats.Stdout, name, ResultMMName);
  ASSERT_TRUE(creep) << leakingStats.Stdout;
  ASSERT_TRUE(flat) << reusingStats.Stdout;
  // 64 KB a pass of a few milliseconds: hundreds of megabytes a minute, and on a machine
  // busy enough to make the passes ten times slower still well above this.
  EXPECT_GT(creep->Slope, 5000) << leakingStats.Stdout;
  EXPECT_LT(flat->Slope, 0.02 * creep->Slope) << reusingStats.Stdout;
  EXPECT_GT(creep->FinalToMedian, 1.2);
  EXPECT_LT(flat->FinalToMedian, 1.1);
  // The live data stay small and flat in both: the creep is the manager's.
  EXPECT_LT(creep->LiveAtEndKB, 1024);
  EXPECT_LT(flat->LiveAtEndKB, 1024);
}

TEST(LongRunConsole, MinutesThatAreNoNumberAreRefusedBeforeAnyRun) {
  TLongRunFolder folder(1000);
  const TChildResult run = RunChild({folder.Program(), "--run", "--minutes", "ten", "Long run: churn over time"});
  EXPECT_EQ(run.ExitCode, 2);
  EXPECT_EQ(run.Stderr, "--minutes needs a number of minutes above 0 and at most 1440, such as 10 or 0.5\n");
  EXPECT_EQ(run.Stdout, "");
}

}  // namespace
