// The whole run of the 6-array single benchmark through the recording table, and
// every floating-point, Move and FillChar benchmark run by every built executable
// through "--run": each completes and prints its result line.
#include <gtest/gtest.h>

#include <cctype>
#include <regex>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "benchmarks/access/SingleFPBenchmark1Unit.h"
#include "tests/access_fp_move/FloatingPointRows.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestSupport.h"

using namespace AccessTest;

INSTANTIATE_TEST_SUITE_P(Slow, FloatingPointFullRun,
                         testing::Values(TFloatingPointRow{"Single1", &RunSampled<TSingleFPThreads>, false, 6, 1000,
                                                           6000, 53, {1, 1, 14, 1, 1, 14}}),
                         [](const auto& info) { return std::string(info.param.Label); });

namespace {

const std::vector<std::string> Benchmarks = {
    "Double Variables Access 3 arrays at a time", "Double Variables Access 6 arrays at a time",
    "Double Variables Access 18 arrays at a time", "Single Variables Access 6 arrays at a time",
    "Single Variables Access 3 arrays at a time", "Move Benchmark1 2 arrays at a time",
    "Move Benchmark2 4 arrays at a time",         "FillCharMultiThread",
};

// The address space of the 32-bit process the benchmarks were made for.
const char* const Budget = "QUILLBAR_ADDRESS_SPACE=2G";

using TRunParam = std::tuple<std::string, std::string>;  // manager, benchmark

class AccessBenchmarkEndToEnd : public testing::TestWithParam<TRunParam> {};

}  // namespace

TEST_P(AccessBenchmarkEndToEnd, RunsThroughTheConsole) {
  const auto& [manager, benchmark] = GetParam();
  // A copy in a folder of its own keeps the run's results file out of the build.
  TScratchFolder scratch;
  const std::string copy = scratch.CopyExecutable(ManagerExecutable(manager));
  const TChildResult r = RunChild({copy, "--run", benchmark}, {Budget}, scratch.Path());
  EXPECT_EQ(r.ExitCode, 0) << r.Stdout << r.Stderr;
  EXPECT_EQ(r.Stderr, "");
  std::string padded = benchmark;
  padded.resize(45, ' ');
  const std::regex resultLine(R"(\d\d:\d\d:\d\d )" + padded + R"(  MTicks = +(\d+)    Mem = +(-?\d+))");
  std::istringstream lines(r.Stdout);
  int started = 0, found = 0;
  for (std::string line; std::getline(lines, line);) {
    if (line.find(" Running Benchmark: " + benchmark + "...") != std::string::npos) ++started;
    std::smatch match;
    if (!std::regex_match(line, match, resultLine)) continue;
    ++found;
    EXPECT_GT(std::stoull(match[1].str()), 0u) << line;
  }
  EXPECT_EQ(started, 1) << r.Stdout;
  EXPECT_EQ(found, 1) << r.Stdout;
}

INSTANTIATE_TEST_SUITE_P(Builds, AccessBenchmarkEndToEnd,
                         testing::Combine(testing::ValuesIn(BuiltManagers()), testing::ValuesIn(Benchmarks)),
                         [](const testing::TestParamInfo<TRunParam>& info) {
                           std::string name = std::get<0>(info.param) + "_" + std::get<1>(info.param);
                           for (char& ch : name)
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return name;
                         });
