// Latency runs of the cross-thread benchmark and of a replay with every built manager:
// each run times every call, so the counts are the benchmark's traffic, the same for
// every manager, and no thread's count is lost.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>

#include "tests/support/ChildProcess.h"
#include "tests/support/TestSupport.h"

namespace {

using nlohmann::json;

TEST(LatencyAllManagers, EveryManagerTimesTheSameCallsOfBothBenchmarks) {
  TScratchFolder scratch;
  // The replay reads its log from the program's folder.
  std::filesystem::copy_file(BinPath("XMLParser_MMUsage.log"), scratch.File("XMLParser_MMUsage.log"));
  const std::vector<std::string> benchmarks = {"Producer/consumer cross-thread free", "Replay: XML Parser"};
  for (const std::string& mm : BuiltManagers()) {
    const std::string program = scratch.CopyExecutable(ManagerExecutable(mm));
    std::vector<std::string> argv = {program, "--latency"};
    argv.insert(argv.end(), benchmarks.begin(), benchmarks.end());
    const TChildResult run = RunChild(argv, {"QUILLBAR_PAUSES=short"}, scratch.Path());
    ASSERT_EQ(run.ExitCode, 0) << mm << "\n" << run.Stdout << run.Stderr;
  }
  const TChildResult report =
      RunChild({scratch.File("quillbar-vu-glibc"), "--latency-report", "--json"}, {}, scratch.Path());
  ASSERT_EQ(report.ExitCode, 0) << report.Stderr;
  // Per benchmark: the counts of its first manager, which every other must match.
  std::map<std::string, json> counts;
  std::map<std::string, std::size_t> managers;
  const json document = json::parse(report.Stdout);
  for (const json& r : document.at("runs")) {
    const std::string benchmark = r.at("benchmark");
    json kinds;
    for (const char* kind : {"allocate", "free", "resize", "all"}) kinds[kind] = r.at("kinds").at(kind).at("count");
    EXPECT_GT(kinds["allocate"].get<std::uint64_t>(), 1000000u) << benchmark;
    EXPECT_EQ(kinds["free"], kinds["allocate"]) << benchmark << " " << r.at("memoryManager");
    EXPECT_EQ(kinds["all"].get<std::uint64_t>(), kinds["allocate"].get<std::uint64_t>() +
                                                      kinds["free"].get<std::uint64_t>() +
                                                      kinds["resize"].get<std::uint64_t>());
    if (counts.count(benchmark) == 0) counts[benchmark] = kinds;
    EXPECT_EQ(kinds, counts[benchmark]) << benchmark << " " << r.at("memoryManager");
    ++managers[benchmark];
  }
  for (const std::string& benchmark : benchmarks) EXPECT_EQ(managers[benchmark], BuiltManagers().size()) << benchmark;
}

}  // namespace
