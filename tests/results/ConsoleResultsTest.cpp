// The console commands over the results file, run as real executables copied into a
// scratch folder, whose results file is then their own.
#include <gtest/gtest.h>

#include "framework/BuildNames.h"
#include "platform/Files.h"
#include "results/BenchmarkResults.h"
#include "results/DelimitedText.h"
#include "tests/results/ResultsTestSupport.h"
#include "tests/support/ChildProcess.h"

namespace {

const std::string ShortBenchmark = "Small upsize benchmark";

class ConsoleResultsTest : public testing::Test {
 protected:
  TTempFolder folder;
  std::string resultsFile = folder.File(std::string("DEVazez_") + CompilerName + ".csv");

  // The build's executable, copied into the scratch folder.
  std::string Executable(const std::string& name) {
    const std::string copy = folder.File(name);
    if (!FileExists(copy)) CopyFileKeepingMode(BinPath(name), copy);
    return copy;
  }
  TChildResult Run(const std::string& name, std::vector<std::string> args) {
    args.insert(args.begin(), Executable(name));
    return RunChild(args);
  }
};

TEST_F(ConsoleResultsTest, ResultsPrintsTheListAsTheClipboardTextWould) {
  ReplaceFileAtomically(resultsFile, "\"Block downsize\";glibc-2.36;12;34;\"20260102 03:04:05.006\"\r\nMemFree1;x;1;2\r\n");
  const TChildResult run = Run("quillbar-vu-glibc", {"--results"});
  ASSERT_EQ(run.ExitCode, 0) << run.Stderr;
  TResultsList expected(resultsFile);
  expected.ReloadResults();
  EXPECT_EQ(run.Stdout, expected.CopyResultsText());
  EXPECT_NE(run.Stdout.find("Block downsize\tglibc-2.36\t20260102 03:04:05.006\t12\t34\tF\r\n"), std::string::npos);
}

TEST_F(ConsoleResultsTest, ResultsWithoutAFileIsTheHeaderLine) {
  const TChildResult run = Run("quillbar-vu-glibc", {"--results"});
  ASSERT_EQ(run.ExitCode, 0) << run.Stderr;
  EXPECT_EQ(SplitTextLines(run.Stdout).size(), 1u);
}

TEST_F(ConsoleResultsTest, RunAppendsItsRowsToTheFile) {
  const std::string earlier = "\"Block downsize\";other-mm;12;34;\"20260102 03:04:05.006\"";
  ReplaceFileAtomically(resultsFile, earlier + "\r\n");
  const TChildResult run = Run("quillbar-vu-glibc", {"--run", ShortBenchmark});
  ASSERT_EQ(run.ExitCode, 0) << run.Stderr;
  const std::vector<std::string> lines = SplitTextLines(ReadWholeFile(resultsFile));
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], earlier);
  const std::vector<std::string> fields = SplitDelimitedText(lines[1]);
  ASSERT_EQ(fields.size(), 5u);
  EXPECT_EQ(fields[0], ShortBenchmark);
  EXPECT_EQ(fields[1], ResultMMName);
  EXPECT_GE(StrToInt(fields[2]), 0);
  EXPECT_GT(StrToInt(fields[3]), 0);
  EXPECT_EQ(fields[4].size(), std::string("YYYYMMDD HH:NN:SS.ZZZ").size());
}

TEST_F(ConsoleResultsTest, RunRefusesAResultsFileItCannotReadAndLeavesItAlone) {
  const std::string text = "a;mm;1;2\r\nb;mm;zz;2\r\nc;mm;3;4\r\n";
  ReplaceFileAtomically(resultsFile, text);
  const TChildResult run = Run("quillbar-vu-glibc", {"--run", ShortBenchmark});
  EXPECT_EQ(run.ExitCode, 1);
  EXPECT_NE(run.Stderr.find("'zz' is not a valid integer value"), std::string::npos) << run.Stderr;
  EXPECT_EQ(run.Stdout.find("Running Benchmark"), std::string::npos);
  EXPECT_EQ(ReadWholeFile(resultsFile), text);
}

}  // namespace
