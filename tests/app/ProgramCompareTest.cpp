// --compare-program end to end: a small C program recorded, replayed by two real builds
// copied into a scratch folder with the recorder, and the programs that must be refused.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>

#include "framework/BuildNames.h"
#include "platform/Files.h"
#include "platform/ProgramFile.h"
#include "platform/Sanitizer.h"
#include "results/DelimitedText.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestSupport.h"

namespace {

// Each test gets a fresh scratch folder that stands in for an installation: up to two manager
// builds beside the recorder and the run-measuring tool. Compare starts the first of those builds
// as the driver, and Rows and RowNames read back what the runs wrote to the results file there, so
// a test sees no rows from another test.
class ProgramCompareTest : public testing::Test {
 protected:
  // Takes at most the first two entries of BuiltManagers. One build is enough, and the row counts
  // expected below then shrink with it; with no build at all, driver stays empty and there is
  // nothing to start.
  ProgramCompareTest() {
    const std::vector<std::string> managers = BuiltManagers();
    for (std::size_t i = 0; i < managers.size() && i < 2; ++i) {
      const std::string copy = folder.CopyExecutable(ManagerExecutable(managers[i]));
      // The first copy becomes the driver; the second is there to be compared.
      if (driver.empty()) driver = copy;
    }
    folder.CopyExecutable(BinPath("libquillbar-recorder.so"));
    folder.CopyExecutable(BinPath("quillbar-measure-run"));
  }
  // The arguments go in unchanged after --compare-program, so a test passes its own "--" between
  // the options and the program to run. Leaving it out is one of the refused cases below.
  TChildResult Compare(const std::vector<std::string>& args) {
    std::vector<std::string> argv = {driver, "--compare-program"};
    argv.insert(argv.end(), args.begin(), args.end());
    return RunChild(argv, {"QUILLBAR_PAUSES=none"});
  }
  // The names of the results file's rows.
  std::vector<std::string> RowNames() const {
    std::vector<std::string> names;
    // at(0) throws on a row without fields, which fails the test instead of reading past the end.
    for (const std::string& row : Rows()) names.push_back(SplitDelimitedText(row).at(0));
    return names;
  }
  // Repeats the constructor's limit of two, so the two must change together. The explicit
  // std::size_t lets the literal 2 and size() share one type.
  std::size_t ComparedManagers() const { return std::min<std::size_t>(2, BuiltManagers().size()); }
  // A results file that does not exist counts as no rows, so the refusal test can call this when
  // nothing was ever written.
  std::vector<std::string> Rows() const {
    return FileExists(resultsFile) ? SplitTextLines(ReadWholeFile(resultsFile)) : std::vector<std::string>{};
  }

  // Must stay declared before resultsFile, whose initializer calls folder.File: members are
  // initialized in declaration order.
  TScratchFolder folder;
  std::string driver;
  std::string resultsFile = folder.File(std::string("DEVazez_") + CompilerName + ".csv");
};

TEST_F(ProgramCompareTest, RecordsReplaysInRoundsAndPrintsTheVerdict) {
  // No --name is given, so the benchmark and the log take the program's file name,
  // qb_user_program.
  const TChildResult run = Compare({"--rounds", "3", "--", QB_USER_PROGRAM, "allocate"});
  ASSERT_EQ(run.ExitCode, 0) << run.Stdout << run.Stderr;
  const std::string benchmark = "Usage Replay: qb_user_program";
  EXPECT_NE(run.Stdout.find("Valid: the replays play this log"), std::string::npos) << run.Stdout;
  // The replay of the log is the single benchmark, and the line of the last round shows that the
  // rounds were not cut short.
  EXPECT_NE(run.Stdout.find("Round 3 of 3, benchmark 1 of 1: " + benchmark), std::string::npos) << run.Stdout;
  EXPECT_NE(run.Stdout.find(benchmark + ": every row of the results file, fastest first\nMemory Manager"),
            std::string::npos)
      << run.Stdout;
  // 3000 allocations, 600 reallocations, 3000 frees.
  EXPECT_NE(run.Stdout.find("The program made 6600 heap calls (3000 allocations, 600 reallocations, 3000 frees)"),
            std::string::npos)
      << run.Stdout;
  EXPECT_TRUE(FileExists(folder.File("logs/qb_user_program.log")));
  // The real runs: a table of every manager and the taus.
  EXPECT_NE(run.Stdout.find("The program itself, 3 runs under each manager (LD_PRELOAD), medians:\nMemory Manager"),
            std::string::npos)
      << run.Stdout;
  EXPECT_NE(run.Stdout.find("Kendall's tau of the replay's order against the real runs'"), std::string::npos);
  EXPECT_EQ(run.Stdout.find("exit codes differ"), std::string::npos) << "the program succeeds under each manager";
  std::vector<std::string> rows = Rows();
  // One row per round and manager: 3 x 2 = 6 with two builds, 3 with one.
  ASSERT_EQ(rows.size(), 3u * std::min<std::size_t>(2, BuiltManagers().size()));
  for (const std::string& row : rows) EXPECT_EQ(SplitDelimitedText(row).at(0), benchmark);

  // A second program's rows stay apart; --json gives the verdict to scripts.
  const TChildResult second =
      Compare({"--name", "second", "--rounds", "1", "--real-runs", "1", "--json", "--", QB_USER_PROGRAM, "allocate"});
  ASSERT_EQ(second.ExitCode, 0) << second.Stdout << second.Stderr;
  // parse throws on text before or after the document, so a progress line on standard output would
  // fail here. That is why progress is looked for on standard error below.
  const nlohmann::json document = nlohmann::json::parse(second.Stdout);  // the document alone
  EXPECT_EQ(document["benchmark"], "Usage Replay: second");
  EXPECT_GT(document["peakLiveBytes"].get<double>(), 0);
  EXPECT_EQ(document["realRuns"].size(), document["managers"].size());
  // --real-runs 1 gives one exit code per manager, hence an array with a single 0.
  EXPECT_EQ(document["realRuns"][0]["exitCodes"], nlohmann::json::array({0}));
  // The small program's own resident set, not the driver's that started it (tens of MB).
  // In the sanitizer build the sanitizer's runtime is the glibc build's heap library, and
  // its shadow memory is preloaded into the program with it.
  const double ownResidentBoundKB = AddressSanitizerBuild ? 16000 : 8000;
  // The upper bound below would also accept a zero from a measurement that never happened, so the
  // value must be positive too.
  EXPECT_GT(document["realRuns"][0]["maxResidentKB"].get<double>(), 0);
  EXPECT_LT(document["realRuns"][0]["maxResidentKB"].get<double>(), ownResidentBoundKB);
  EXPECT_NE(second.Stderr.find("Real run 1 of 1: "), std::string::npos) << "progress on standard error";
  // Both commands wrote to the same file. With two builds it now holds 6 rows of the first
  // benchmark and 2 of the second.
  rows = Rows();
  std::size_t firsts = 0, seconds = 0;
  for (const std::string& row : rows) {
    const std::string name = SplitDelimitedText(row).at(0);
    firsts += name == benchmark;
    seconds += name == "Usage Replay: second";
  }
  // The sum equals the row count only if no row carries a third name.
  EXPECT_EQ(firsts + seconds, rows.size());
  EXPECT_EQ(seconds, std::min<std::size_t>(2, BuiltManagers().size()));
}

// A Python script: recorded without the interpreter's own small-object allocator (the
// script fails unless PYTHONMALLOC=malloc is set), named after the script, replayed and
// run for real.
TEST_F(ProgramCompareTest, APythonProgramIsRecordedWithTheHeapItselfAndComparedWithItsRealRuns) {
  const TChildResult run = Compare({"--rounds", "1", "--real-runs", "1", "--", "python3", QB_USER_SCRIPT});
  ASSERT_EQ(run.ExitCode, 0) << run.Stdout << run.Stderr;
  const std::string benchmark = "Usage Replay: user_program.py";
  EXPECT_NE(run.Stdout.find("Recording with PYTHONMALLOC=malloc, so that the interpreter's own small-object "
                            "allocator hides no heap call\n"),
            std::string::npos)
      << run.Stdout;
  EXPECT_TRUE(FileExists(folder.File("logs/user_program.py.log")));
  EXPECT_NE(run.Stdout.find(benchmark + ": every row of the results file, fastest first\nMemory Manager"),
            std::string::npos)
      << run.Stdout;
  // A single run is worded "1 run", where the first test expects "3 runs".
  EXPECT_NE(run.Stdout.find("The program itself, 1 run under each manager (LD_PRELOAD), medians:\nMemory Manager"),
            std::string::npos)
      << run.Stdout;
  // Fixes the wording and the number format, not the values, which depend on how the timings fall:
  // an optional sign, 0 or 1, and two decimals, as in -1.00 or 0.33. The parentheses are escaped
  // because they are literal text here.
  const std::regex tau("Kendall's tau of the replay's order against the real runs' \\(1: the same order, -1: "
                       "reversed\\), " + std::to_string(ComparedManagers()) +
                       " managers: time \\(MTicks against user \\+ system\\) -?[01]\\.\\d\\d, memory \\(peak "
                       "resident against maximum resident set\\) -?[01]\\.\\d\\d\n");
  EXPECT_TRUE(std::regex_search(run.Stdout, tau)) << run.Stdout;
  // Comparing whole vectors checks two things at once: one row per manager for the single round,
  // and the script's name on each.
  EXPECT_EQ(RowNames(), std::vector<std::string>(ComparedManagers(), benchmark));
}

// The peak live bytes of the verdict and of --json are those quillbar-logstat reads
// from the same log.
TEST_F(ProgramCompareTest, ThePeakLiveBytesAreThoseOfTheLogstatTool) {
  // The name sets the log's path, logs/peak.log, which the logstat tool reads next. Real runs are
  // switched off because the peak comes from the log alone.
  const TChildResult text = Compare({"--name", "peak", "--rounds", "1", "--real-runs", "0", "--", QB_USER_PROGRAM,
                                     "allocate"});
  ASSERT_EQ(text.ExitCode, 0) << text.Stdout << text.Stderr;
  const TChildResult logstat = RunChild({BinPath("quillbar-logstat"), folder.File("logs/peak.log")});
  ASSERT_EQ(logstat.ExitCode, 0) << logstat.Stderr;
  // file bytes records allocs reallocs frees slots peak_bytes
  std::istringstream fields(logstat.Stdout);
  std::string file;
  long long bytes = 0, records = 0, allocations = 0, reallocations = 0, frees = 0, slots = 0, peak = 0;
  // Extraction stops at the first missing or non-numeric column and leaves the stream failed, so a
  // changed column layout is caught here rather than as a wrong peak.
  ASSERT_TRUE(fields >> file >> bytes >> records >> allocations >> reallocations >> frees >> slots >> peak)
      << logstat.Stdout;
  // Without this, two zeros would agree and the comparison would prove nothing.
  EXPECT_GT(peak, 0);
  // The match holds iterators into text.Stdout, so that string has to outlive it.
  std::smatch kept;
  ASSERT_TRUE(std::regex_search(text.Stdout, kept, std::regex("at its peak it kept (\\d+) bytes live"))) << text.Stdout;
  EXPECT_EQ(std::stoll(kept[1]), peak);

  // The same program runs again under the same name and must report the same peak, so this relies
  // on its heap use not varying between runs.
  const TChildResult json =
      Compare({"--name", "peak", "--rounds", "1", "--real-runs", "0", "--json", "--", QB_USER_PROGRAM, "allocate"});
  ASSERT_EQ(json.ExitCode, 0) << json.Stdout << json.Stderr;
  EXPECT_EQ(nlohmann::json::parse(json.Stdout)["peakLiveBytes"].get<long long>(), peak);
}

// Runs a table of commands that must end without a replay, checking the exit code, the reason on
// standard error and the absence of rows. The program that itself exits with 1 gives exit code 1;
// the other cases give 2, whether the fault lies in the program chosen, in the log's name or in
// the usage.
TEST_F(ProgramCompareTest, ProgramsThatGiveNoReplayAreRefusedWithTheirReason) {
  struct TCase {
    std::vector<std::string> Args;
    int ExitCode;
    std::string Message;
  };
  const TCase cases[] = {
      {{"--", QB_USER_PROGRAM_STATIC, "allocate"}, 2, "is statically linked"},
      {{"--", QB_USER_PROGRAM, "fail"}, 1, "The program exited with code 1"},
      {{"--", QB_USER_PROGRAM, "nothing"}, 2, "The program made no heap call that the recorder saw"},
      {{"--", "no-such-program-anywhere"}, 2, "No program 'no-such-program-anywhere'"},
      {{"--name", "../x", "--", QB_USER_PROGRAM}, 2, "cannot name the program's log"},
      {{"--rounds", "0", "--", QB_USER_PROGRAM}, 2, "--compare-program takes"},
      {{QB_USER_PROGRAM}, 2, "--compare-program takes"},
  };
  for (const TCase& c : cases) {
    const TChildResult run = Compare(c.Args);
    EXPECT_EQ(run.ExitCode, c.ExitCode) << c.Message << "\n" << run.Stdout << run.Stderr;
    EXPECT_NE(run.Stderr.find(c.Message), std::string::npos) << run.Stderr;
    // The cases share one folder, so an empty file here also shows that no earlier case left a
    // row.
    EXPECT_TRUE(Rows().empty()) << c.Message << ": no row";
  }
  // This is the path the first test finds after a successful run. The cases "fail" and "nothing"
  // start the same program without --name, so a log kept from either would appear here.
  EXPECT_FALSE(FileExists(folder.File("logs/qb_user_program.log"))) << "no log kept from a failed run";
}

// WhyNotPreloadable answers with a reason, or with an empty string when the program can take the
// preload.
TEST(ProgramFile, OnlyAProgramWithAnInterpreterOrAScriptTakesThePreload) {
  EXPECT_EQ(WhyNotPreloadable(QB_USER_PROGRAM), "");
  EXPECT_NE(WhyNotPreloadable(QB_USER_PROGRAM_STATIC).find("is statically linked"), std::string::npos);
  TScratchFolder folder;
  // The temporary stream closes at the end of the statement, so the file is complete before it is
  // examined. Neither file is marked executable: their content decides the answer.
  std::ofstream(folder.File("script")) << "#!/bin/sh\nexit 0\n";
  std::ofstream(folder.File("text")) << "just text\n";
  EXPECT_EQ(WhyNotPreloadable(folder.File("script")), "");
  EXPECT_NE(WhyNotPreloadable(folder.File("text")).find("neither a 64-bit ELF program nor a script"),
            std::string::npos);
  // Compares only the end of the path, since the folder that holds sh differs between systems.
  EXPECT_TRUE(FindProgram("sh").ends_with("/sh")) << "through PATH";
  EXPECT_EQ(FindProgram("no-such-program-anywhere"), "");
}

}  // namespace
