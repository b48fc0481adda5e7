// Latency runs of the built executables: --latency keeps one file per run beside the
// results file and no row, --latency-report shows each manager's latest run, and bad
// arguments stop before any work.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>

#include "framework/BuildNames.h"
#include "platform/Files.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestSupport.h"

namespace {

using nlohmann::json;

// Serves both as the command-line argument and as the name looked for in the reports, so it has to
// match the registered name exactly.
constexpr const char* CrossThread = "Producer/consumer cross-thread free";

// Counts the regular files directly in the folder. With the error code passed, a missing folder
// yields an empty iteration instead of an exception, so the result is 0.
std::size_t FilesIn(const std::string& folder) {
  std::error_code error;
  std::size_t files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) files += entry.is_regular_file();
  return files;
}

// The ladder of one call kind rises from p50 to the slowest call.
void ExpectRisingLadder(const json& ladder, const std::string& what) {
  const char* rungs[] = {"p50", "p90", "p99", "p99.9", "p99.99", "max"};
  for (std::size_t i = 1; i < std::size(rungs); ++i)
    EXPECT_LE(ladder.at(rungs[i - 1]).get<double>(), ladder.at(rungs[i]).get<double>()) << what << " " << rungs[i];
}

TEST(LatencyRuns, ACrossThreadRunKeepsItsFileAndNoRowForEachManager) {
  TScratchFolder scratch;
  std::vector<std::string> managers;
  // Runs just those managers whose executable has been built; the expected numbers of files and
  // runs follow from this list.
  for (const char* mm : {"glibc", "jemalloc"})
    if (FileExists(ManagerExecutable(mm))) managers.push_back(mm);
  for (const std::string& mm : managers) {
    // Each executable runs from a copy in the scratch folder, so its output lands there and the
    // counts below start from nothing.
    const std::string program = scratch.CopyExecutable(ManagerExecutable(mm));
    const TChildResult run = RunChild({program, "--latency", CrossThread}, {}, scratch.Path());
    ASSERT_EQ(run.ExitCode, 0) << run.Stdout << run.Stderr;
    EXPECT_NE(run.Stdout.find("calls timed (ns)"), std::string::npos) << run.Stdout;
    EXPECT_NE(run.Stdout.find("a time near the floor is the floor"), std::string::npos) << run.Stdout;
  }
  const std::string results = scratch.File(std::string("DEVazez_") + CompilerName + ".csv");
  EXPECT_FALSE(FileExists(results)) << "a latency run records no row";
  // Both managers write into the same folder, one file per run, so neither may overwrite the
  // other's.
  EXPECT_EQ(FilesIn(scratch.File(std::string("DEVazez_") + CompilerName + ".latency")), managers.size());

  // The copy made in the loop above. One manager's executable reports the runs of all of them,
  // since it reads the shared folder.
  const std::string program = scratch.File("quillbar-vu-glibc");
  const TChildResult report = RunChild({program, "--latency-report", CrossThread, "--json"}, {}, scratch.Path());
  ASSERT_EQ(report.ExitCode, 0) << report.Stderr;
  const json document = json::parse(report.Stdout);
  EXPECT_EQ(document.at("unit"), "ns");
  ASSERT_EQ(document.at("runs").size(), managers.size());
  for (const json& r : document.at("runs")) {
    EXPECT_EQ(r.at("benchmark"), CrossThread);
    // No --every was passed, so each call is expected to be timed, which the exact equality of
    // counts below depends on.
    EXPECT_EQ(r.at("every"), 1);
    EXPECT_GT(r.at("floorNs").get<double>(), 0);
    const json& kinds = r.at("kinds");
    const std::uint64_t allocate = kinds.at("allocate").at("count"), free = kinds.at("free").at("count");
    // The producer allocates every block, the consumers free them on their threads.
    EXPECT_GE(allocate, 1000000u) << r.at("memoryManager");
    // Frees happen on other threads than the allocations, so equal counts show that no thread's
    // calls were lost when the figures were merged.
    EXPECT_EQ(free, allocate) << r.at("memoryManager");
    // "all" has to be the exact sum of the three kinds, with no call left out or counted twice.
    EXPECT_EQ(kinds.at("all").at("count").get<std::uint64_t>(),
              allocate + free + kinds.at("resize").at("count").get<std::uint64_t>());
    for (const char* kind : {"allocate", "free", "all"}) ExpectRisingLadder(kinds.at(kind), kind);
  }
  const TChildResult text = RunChild({program, "--latency-report"}, {}, scratch.Path());
  EXPECT_EQ(text.ExitCode, 0);
  EXPECT_NE(text.Stdout.find(CrossThread), std::string::npos) << text.Stdout;
  EXPECT_NE(text.Stdout.find(MMName), std::string::npos) << text.Stdout;
}

// Each case must fail with exit code 2 and its own message, and leave no latency file behind.
TEST(LatencyRuns, BadArgumentsStopBeforeAnyWork) {
  TScratchFolder scratch;
  const std::string program = scratch.CopyExecutable(ManagerExecutable("glibc"));
  struct TCase {
    std::vector<std::string> Args;
    const char* Message;
  };
  const TCase cases[] = {
      {{"--latency"}, "needs at least one benchmark name"},
      {{"--latency", "--every", "0", CrossThread}, "--every needs a number"},
      {{"--latency", "--every", "x", CrossThread}, "--every needs a number"},
      {{"--latency", "--every", "5"}, "needs at least one benchmark name"},
      {{"--latency", "No such bench"}, "Unknown benchmark 'No such bench'"},
      {{"--latency-report", "--csv"}, "--latency-report takes"},
      {{"--latency-report", "A", "B"}, "--latency-report takes"},
  };
  for (const TCase& c : cases) {
    // The program's path goes first, followed by the case's arguments.
    std::vector<std::string> argv = {program};
    argv.insert(argv.end(), c.Args.begin(), c.Args.end());
    const TChildResult run = RunChild(argv, {}, scratch.Path());
    EXPECT_EQ(run.ExitCode, 2) << c.Args.back();
    EXPECT_NE(run.Stderr.find(c.Message), std::string::npos) << run.Stderr;
  }
  // Holds whether the folder was never created or is merely empty, as FilesIn returns 0 for both.
  EXPECT_EQ(FilesIn(scratch.File(std::string("DEVazez_") + CompilerName + ".latency")), 0u);
  // Having nothing to report is not an error: the exit code is 0 and the notice goes to standard
  // output, unlike the messages above.
  const TChildResult none = RunChild({program, "--latency-report"}, {}, scratch.Path());
  EXPECT_EQ(none.ExitCode, 0);
  EXPECT_NE(none.Stdout.find("No latency run"), std::string::npos) << none.Stdout;
}

}  // namespace
