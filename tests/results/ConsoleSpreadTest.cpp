// The repeat, spread and comparison commands of the real executable, copied into a
// scratch folder whose results file is then its own.
#include <gtest/gtest.h>

#include "framework/BuildNames.h"
#include "platform/Files.h"
#include "results/DelimitedText.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestSupport.h"

namespace {

// The name holds blanks, so it travels as one element of the argument vector and as a quoted field
// in the rows; unquoted, it would be read as three fields.
const std::string ShortBenchmark = "Small upsize benchmark";

// Gives the fields in the order the results file keeps them. The time is constant, so rows differ
// only in what a test passes in.
std::string Row(const std::string& benchmark, const std::string& mm, int ticks, int peak) {
  return JoinDelimitedText({benchmark, mm, std::to_string(ticks), std::to_string(peak), "20260102 03:04:05.006"});
}

class ConsoleSpreadTest : public testing::Test {
 protected:
  // Declared first because the two members below call it in their initializers, and members are
  // initialized in declaration order. Each test gets a fresh fixture, and so a fresh folder.
  TScratchFolder folder;
  std::string program = folder.CopyExecutable(BinPath("quillbar-vu-glibc"));
  // No test passes this path to the program, so the name has to match the one the executable
  // builds for itself next to its own file.
  std::string resultsFile = folder.File(std::string("DEVazez_") + CompilerName + ".csv");

  // Takes the arguments by value so that the program path can be put in front of them; callers
  // list options only.
  TChildResult Run(std::vector<std::string> args) {
    args.insert(args.begin(), program);
    return RunChild(args);
  }
  // Replaces the whole file, and returns the full path because the tests need it both as an
  // argument and inside expected messages.
  std::string Write(const std::string& name, const std::vector<std::string>& rows) {
    ReplaceFileAtomically(folder.File(name), JoinTextLines(rows));
    return folder.File(name);
  }
};

TEST_F(ConsoleSpreadTest, RepeatRecordsEveryRunAndStatsReportsThem) {
  const TChildResult run = Run({"--run", "--repeat", "3", ShortBenchmark});
  ASSERT_EQ(run.ExitCode, 0) << run.Stderr;
  // The folder held no results before this run and the file has no header line, so three repeats
  // mean exactly three lines.
  const std::vector<std::string> lines = SplitTextLines(ReadWholeFile(resultsFile));
  ASSERT_EQ(lines.size(), 3u);
  for (const std::string& line : lines) EXPECT_EQ(SplitDelimitedText(line).at(0), ShortBenchmark);

  const TChildResult json = Run({"--stats", "--json"});
  ASSERT_EQ(json.ExitCode, 0) << json.Stderr;
  // The text includes the comma after the 3, so a count such as 30 would not match. Key order and
  // spacing are fixed by this check too.
  EXPECT_NE(json.Stdout.find("\"benchmark\": \"" + ShortBenchmark + "\", \"memoryManager\": \"" +
                             std::string(ResultMMName) + "\", \"runs\": 3,"),
            std::string::npos)
      << json.Stdout;
  const TChildResult table = Run({"--stats"});
  ASSERT_EQ(table.ExitCode, 0) << table.Stderr;
  EXPECT_NE(table.Stdout.find(ShortBenchmark), std::string::npos) << table.Stdout;
}

TEST_F(ConsoleSpreadTest, RepeatCountsOutsideTheRangeAreRefused) {
  // 0 and 1001 lie just outside the two ends of the range; a negative number and plain text must
  // get the same message.
  for (const char* count : {"0", "-1", "x", "1001"}) {
    const TChildResult run = Run({"--run", "--repeat", count, ShortBenchmark});
    EXPECT_EQ(run.ExitCode, 2) << count;
    EXPECT_NE(run.Stderr.find("--repeat needs a number of runs from 1 to 1000"), std::string::npos) << run.Stderr;
  }
  // A refused count must not leave even an empty results file behind.
  EXPECT_FALSE(FileExists(resultsFile));
}

TEST_F(ConsoleSpreadTest, StatsWithoutRepeatedRunsSaysSo) {
  // One run has no spread, yet that is an answer and not an error: the exit code stays 0 and the
  // sentence goes to standard output.
  Write(std::string("DEVazez_") + CompilerName + ".csv", {Row(ShortBenchmark, "A", 10, 10)});
  const TChildResult run = Run({"--stats"});
  ASSERT_EQ(run.ExitCode, 0) << run.Stderr;
  EXPECT_EQ(run.Stdout, "No benchmark has more than one run of the same memory manager.\n");
  EXPECT_EQ(Run({"--stats", "--csv"}).ExitCode, 2);
}

// Exit code 0 means nothing got slower, 1 means something did, and 2 means the comparison could
// not be made or the arguments were wrong.
TEST_F(ConsoleSpreadTest, CompareResultsExitCodes) {
  const std::string old = Write("old.csv", {Row(ShortBenchmark, "A", 100, 1000), Row(ShortBenchmark, "A", 105, 1000),
                                            Row("ReallocMem benchmark", "A", 100, 1000),
                                            Row("ReallocMem benchmark", "A", 110, 1000)});
  const std::string slower = Write("slower.csv", {Row(ShortBenchmark, "A", 120, 1000)});
  const std::string noise = Write("noise.csv", {Row("ReallocMem benchmark", "A", 108, 1000)});
  // Same benchmark but another memory manager: a pair needs both names equal, so this file has
  // nothing in common with old.csv.
  const std::string other = Write("other.csv", {Row(ShortBenchmark, "B", 1, 1)});
  const std::string garbage = Write("garbage.csv", {"no results here"});

  const TChildResult worse = Run({"--compare-results", old, slower});
  EXPECT_EQ(worse.ExitCode, 1) << worse.Stderr;
  // The old middle is (100 + 105) / 2 = 102.5, and 120 / 102.5 gives +17.1 %. The interval ends
  // match 120 / 105 = +14.3 % and 120 / 100 = +20.0 %; it lies wholly above zero, hence "slower".
  EXPECT_NE(worse.Stdout.find(ShortBenchmark + " / A: MTicks 102.5 -> 120 (+17.1 %, interval +14.3 to +20.0 %) slower"),
            std::string::npos)
      << worse.Stdout;
  const TChildResult same = Run({"--compare-results", old, noise});
  EXPECT_EQ(same.ExitCode, 0) << same.Stdout;
  // Here 108 / 105 gives +2.9 %, but the interval runs from 108 / 110 = -1.8 % to 108 / 100 = +8.0
  // %. It includes zero, so the change counts as noise.
  EXPECT_NE(same.Stdout.find("(+2.9 %, interval -1.8 to +8.0 %) same within noise"), std::string::npos) << same.Stdout;
  EXPECT_EQ(Run({"--compare-results", old, old}).ExitCode, 0);
  // The pair that gave exit code 1 above passes here, since its whole interval, up to +20.0 %,
  // stays below 25 %.
  EXPECT_EQ(Run({"--compare-results", old, slower, "--threshold", "25"}).ExitCode, 0);

  const TChildResult disjoint = Run({"--compare-results", old, other});
  EXPECT_EQ(disjoint.ExitCode, 2);
  EXPECT_NE(disjoint.Stderr.find("share no benchmark"), std::string::npos) << disjoint.Stderr;
  const TChildResult missing = Run({"--compare-results", old, folder.File("missing.csv")});
  EXPECT_EQ(missing.ExitCode, 2);
  EXPECT_NE(missing.Stderr.find("does not exist"), std::string::npos) << missing.Stderr;
  // Reading /dev/zero would never reach an end, so the file type has to be checked before the
  // contents are read; a directory gets the same message.
  for (const std::string notAFile : {"/dev/zero", "/"}) {
    const TChildResult refused = Run({"--compare-results", old, notAFile});
    EXPECT_EQ(refused.ExitCode, 2);
    EXPECT_NE(refused.Stderr.find("The results file '" + notAFile + "' is not a regular file"), std::string::npos)
        << refused.Stderr;
  }
  // The unusable file comes first this time, which shows that the old side is checked as well as
  // the new one.
  const TChildResult wrongFormat = Run({"--compare-results", garbage, old});
  EXPECT_EQ(wrongFormat.ExitCode, 2);
  EXPECT_NE(wrongFormat.Stderr.find("holds no benchmark results"), std::string::npos) << wrongFormat.Stderr;
  EXPECT_EQ(Run({"--compare-results", old}).ExitCode, 2);
  EXPECT_EQ(Run({"--compare-results", old, slower, "--threshold", "lots"}).ExitCode, 2);
}

TEST_F(ConsoleSpreadTest, CompareResultsNamesTheManagersInOneFileOnly) {
  // Only A is in both files. That one pair is enough for exit code 0, with B, C and D merely
  // reported.
  const std::string old = Write("old.csv", {Row(ShortBenchmark, "A", 100, 1000), Row(ShortBenchmark, "B", 100, 1000),
                                            Row(ShortBenchmark, "C", 100, 1000)});
  const std::string now = Write("new.csv", {Row(ShortBenchmark, "A", 100, 1000), Row(ShortBenchmark, "D", 100, 1000)});
  const TChildResult run = Run({"--compare-results", old, now});
  ASSERT_EQ(run.ExitCode, 0) << run.Stderr;
  // Matching from line break to line break fixes the order, old file before new, and the comma
  // between several managers.
  EXPECT_NE(run.Stdout.find("\nOnly in " + old + ": B, C (not compared)\nOnly in " + now + ": D (not compared)\n"),
            std::string::npos)
      << run.Stdout;
  EXPECT_EQ(Run({"--compare-results", old, old}).Stdout.find("Only in "), std::string::npos);
}

}  // namespace
