// The rounds driver end to end: two real builds and a build that fails, copied into a
// scratch folder whose results file is then their own.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sys/stat.h>

#include "app/RoundsPlan.h"
#include "framework/BuildNames.h"
#include "platform/Files.h"
#include "results/DelimitedText.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestSupport.h"

namespace {

// In registry order, as the rounds run them.
const std::vector<std::string> Benchmarks = {"Small upsize benchmark", "Small downsize benchmark"};

// Milliseconds of a row's time "YYYYMMDD HH:NN:SS.ZZZ" since midnight.
long long TimeOfDayMs(const std::string& timeRan) {
  // Cuts a fixed column out of the text. stoll reads base 10, so "08" is 8 and not a bad octal
  // number; a field that is not numeric throws.
  const auto at = [&timeRan](std::size_t position, std::size_t length) {
    return std::stoll(timeRan.substr(position, length));
  };
  // The hours start at position 9, after the eight digits of the date and a space. For
  // 09:05:07.250: (9 * 60 + 5) * 60 + 7 = 32707 seconds, so 32707250 ms.
  return ((at(9, 2) * 60 + at(12, 2)) * 60 + at(15, 2)) * 1000 + at(18, 3);
}

class RoundsDriverTest : public testing::Test {
 protected:
  // Must stay declared before resultsFile, whose initializer uses it.
  TScratchFolder folder;
  std::string resultsFile = folder.File(std::string("DEVazez_") + CompilerName + ".csv");

  // A build that names itself "broken-1.0" and whose every run fails as a benchmark's
  // failure does.
  void AddFailingBuild() {
    // The driver is never told about this build: lying in the driver's folder is enough for the
    // rounds to include it.
    const std::string path = folder.File("quillbar-vu-broken");
    // The second line printed for --version is the manager's name. For other commands the script
    // prints its third argument, the benchmark's name, with the error and exits with 1. The stream
    // closes at the end of the statement, before anything runs the file.
    std::ofstream(path) << "#!/bin/sh\n"
                           "case \"$1\" in\n"
                           "  --version) printf 'Quillbar V&U\\nbroken-1.0\\nGCC12\\n' ;;\n"
                           "  *) echo \"$3: Out of memory\"; exit 1 ;;\n"
                           "esac\n";
    // A file made by ofstream has no execute permission.
    chmod(path.c_str(), 0755);
  }
};

TEST_F(RoundsDriverTest, EveryRoundRunsEachBenchmarkForEveryManagerInTheSeedsOrder) {
  const std::vector<std::string> managers = BuiltManagers();
  // With a single manager there is no order to check.
  if (managers.size() < 2) GTEST_SKIP() << "needs two built managers";
  std::vector<std::string> names;
  std::string driver;
  for (std::size_t i = 0; i < 2; ++i) {
    const std::string copy = folder.CopyExecutable(ManagerExecutable(managers[i]));
    if (driver.empty()) driver = copy;
    const TChildResult version = RunChild({copy, "--version"});
    // Line two of the --version output is the name that the rows carry in their second field.
    names.push_back(SplitTextLines(version.Stdout).at(1));
  }
  std::sort(names.begin(), names.end());  // the builds' order: their file names sort alike
  constexpr int rounds = 3;
  const TChildResult run = RunChild({driver, "--rounds", std::to_string(rounds), "--seed", "11", "--benchmarks",
                                     Benchmarks[0] + "|" + Benchmarks[1]},
                                    {"QUILLBAR_PAUSES=short"});
  ASSERT_EQ(run.ExitCode, 0) << run.Stdout << run.Stderr;
  EXPECT_NE(run.Stdout.find("Seed 11 (SEED=11 repeats this order)"), std::string::npos) << run.Stdout;
  EXPECT_NE(run.Stdout.find("Round 3 of 3, benchmark 2 of 2: " + Benchmarks[1]), std::string::npos) << run.Stdout;
  EXPECT_NE(run.Stdout.find(" left\n"), std::string::npos) << "an estimate of what remains";

  const std::vector<std::string> lines = SplitTextLines(ReadWholeFile(resultsFile));
  // 3 rounds x 2 benchmarks x 2 managers = 12 rows.
  ASSERT_EQ(lines.size(), rounds * Benchmarks.size() * 2) << "every run its own row";
  // Built from the same seed and counts as the command line, so the test works out the expected
  // order itself. Managers() yields indexes into names, which is why names must be sorted as the
  // driver sorts its builds.
  const TRoundsOrder order(11, rounds, Benchmarks.size(), 2);
  bool orderChanges = false;
  std::vector<long long> times, gapsWithin;
  for (std::size_t n = 0; n < lines.size(); ++n) {
    const std::vector<std::string> fields = SplitDelimitedText(lines[n]);
    // A round takes four rows, two benchmarks of two managers. Row 7 is round 7 / 4 = 1, benchmark
    // 7 / 2 % 2 = 1 and the second manager of that pair, 7 % 2 = 1.
    const int round = static_cast<int>(n / 4);
    const std::size_t benchmark = n / 2 % 2;
    EXPECT_EQ(fields.at(0), Benchmarks[benchmark]) << n;
    EXPECT_EQ(fields.at(1), names[order.Managers(round, benchmark)[n % 2]]) << "row " << n << " in the seed's order";
    // Two managers have just two orders, so the seed must give both somewhere in the six pairs.
    // Another seed may need this check looked at again.
    orderChanges = orderChanges || order.Managers(round, benchmark) != order.Managers(0, 0);
    times.push_back(TimeOfDayMs(fields.at(4)));
    // Odd rows close a pair, so this collects six gaps and leaves out those between pairs.
    if (n % 2 == 1) gapsWithin.push_back(times[n] - times[n - 1]);
  }
  EXPECT_TRUE(orderChanges) << "the seed gives another order in some round";
  // The rows of one round and benchmark ran one after the other: the gap between them
  // is one run's time, of the order of the session's typical gap between two runs (a
  // wide bound: on a loaded machine one child's start can stall for a second).
  std::vector<long long> gaps;
  for (std::size_t n = 1; n < times.size(); ++n) {
    EXPECT_GE(times[n], times[n - 1]) << "rows in the order they ran";
    gaps.push_back(times[n] - times[n - 1]);
  }
  std::sort(gaps.begin(), gaps.end());
  // The middle of the 11 sorted gaps, at index 5; a single stalled start hardly moves it, as it
  // would an average.
  const long long typical = gaps[gaps.size() / 2];
  for (const long long gap : gapsWithin) EXPECT_LE(gap, 8 * typical) << "typical gap " << typical << " ms";
}

TEST_F(RoundsDriverTest, ARunWithoutAResultIsAnOutcomeAndTheRoundsGoOn) {
  // front() needs at least one built manager.
  const std::string driver = folder.CopyExecutable(ManagerExecutable(BuiltManagers().front()));
  AddFailingBuild();
  const TChildResult run =
      RunChild({driver, "--rounds", "2", "--seed", "3", "--benchmarks", Benchmarks[1]}, {"QUILLBAR_PAUSES=none"});
  // The failing build does not turn the exit code of the whole session into an error.
  EXPECT_EQ(run.ExitCode, 0) << run.Stdout << run.Stderr;
  EXPECT_NE(run.Stdout.find("  without a result: round 1, " + Benchmarks[1] + ", broken-1.0: " + Benchmarks[1] +
                            ": Out of memory"),
            std::string::npos)
      << run.Stdout;
  // The failure is reported twice: when it happens, checked above, and in a closing list that
  // names both rounds.
  EXPECT_NE(run.Stdout.find("Runs without a result:\n  round 1, "), std::string::npos) << run.Stdout;
  EXPECT_NE(run.Stdout.find("\n  round 2, " + Benchmarks[1] + ", broken-1.0"), std::string::npos) << run.Stdout;
  // Two rows for two rounds also means that the failing build left none.
  EXPECT_EQ(SplitTextLines(ReadWholeFile(resultsFile)).size(), 2u) << "the real build ran both rounds";
}

TEST_F(RoundsDriverTest, UsageErrorsRunNothing) {
  const std::string driver = folder.CopyExecutable(ManagerExecutable(BuiltManagers().front()));
  // Covers a missing count, zero, a non-number, a missing seed, a negative seed and an unknown
  // option. The first element spells out its type because the bare braces after it give the
  // compiler nothing to deduce from.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--rounds"}, {"--rounds", "0"}, {"--rounds", "x"}, {"--rounds", "2", "--seed"},
        {"--rounds", "2", "--seed", "-1"}, {"--rounds", "2", "--colour", "red"}}) {
    std::vector<std::string> argv = args;
    argv.insert(argv.begin(), driver);
    const TChildResult run = RunChild(argv);
    EXPECT_EQ(run.ExitCode, 2) << args.back();
    EXPECT_NE(run.Stderr.find("--rounds needs a number of rounds from 1 to 1000"), std::string::npos) << run.Stderr;
  }
  // A well-formed command with an unknown benchmark gets its own message but the same exit code.
  const TChildResult unknown = RunChild({driver, "--rounds", "2", "--benchmarks", "Nothing of the kind"});
  EXPECT_EQ(unknown.ExitCode, 2);
  EXPECT_NE(unknown.Stderr.find("'Nothing of the kind' is neither a benchmark"), std::string::npos) << unknown.Stderr;
  // Checked once at the end, for all the commands above together.
  EXPECT_FALSE(FileExists(resultsFile));
}

}  // namespace
