// A multi-threaded replay run by the glibc build's --run: a run whose workers run out
// of memory is an error and records nothing; the same log within the budget passes.
#include <gtest/gtest.h>

#include "framework/BuildNames.h"
#include "platform/Files.h"
#include "tests/replay/ReplayTestSupport.h"
#include "tests/support/ChildProcess.h"

namespace {

// 600 blocks of 100,000 bytes, then their frees: 60 MB live in each pass, so that the
// 16 threads of the Corvane replay need about 1 GB at once.
std::vector<TUsageLogRecord> LargeBlocksLog() {
  constexpr std::int32_t Blocks = 600;
  std::vector<TUsageLogRecord> records;
  for (std::int32_t i = 0; i < Blocks; ++i) records.push_back(Alloc(i, 100000, i == 0 ? 1 : 0));
  for (std::int32_t i = 0; i < Blocks; ++i) records.push_back(Free(i));
  return records;
}

struct TBudgetCase {
  const char* Budget;
  bool Fits;
};

void PrintTo(const TBudgetCase& c, std::ostream* os) { *os << c.Budget; }

class CorvaneReplayUnderABudget : public ::testing::TestWithParam<TBudgetCase> {};

TEST_P(CorvaneReplayUnderABudget, FailsWithTheWorkersErrorOrPassesAllPasses) {
  const char* const name = "Replay: Corvane - 16 threads";
  TScratchFolder folder;
  const std::string program = folder.CopyExecutable(BinPath("quillbar-vu-glibc"));
  WriteLog(folder.File("Corvane_MMUsage.log"), LargeBlocksLog());
  const TChildResult result =
      RunChild({program, "--run", name}, {std::string("QUILLBAR_ADDRESS_SPACE=") + GetParam().Budget}, folder.Path());
  const std::string resultsFile = folder.File(std::string("DEVazez_") + CompilerName + ".csv");
  const std::string results = FileExists(resultsFile) ? ReadWholeFile(resultsFile) : std::string();
  if (GetParam().Fits) {
    EXPECT_EQ(result.ExitCode, 0) << result.Stdout << result.Stderr;
    EXPECT_NE(results.find(name), std::string::npos) << results;
  } else {
    EXPECT_EQ(result.ExitCode, 1) << result.Stdout << result.Stderr;
    // The run's outcome line, as the run of a benchmark in a child prints it.
    EXPECT_NE(result.Stdout.find("\n" + std::string(name) + ": Out of memory\n"), std::string::npos)
        << result.Stdout << result.Stderr;
    EXPECT_EQ(results.find(name), std::string::npos) << results;
  }
}

INSTANTIATE_TEST_SUITE_P(Budgets, CorvaneReplayUnderABudget,
                         ::testing::Values(TBudgetCase{"900M", false}, TBudgetCase{"8G", true}),
                         [](const ::testing::TestParamInfo<TBudgetCase>& info) {
                           return std::string(info.param.Fits ? "Large" : "Small");
                         });

}  // namespace
