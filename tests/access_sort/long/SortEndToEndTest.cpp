// Every sort and MemFree benchmark run by every built executable through "--run": the
// run completes and prints its one result line.
#include <gtest/gtest.h>

#include <cctype>
#include <regex>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "tests/support/ChildProcess.h"
#include "tests/support/TestSupport.h"

namespace {

const std::vector<std::string> Benchmarks = {"SortIntegerArrayBenchmark", "SortExtendedArrayBenchmark",
                                             "QuickSortIntegerArrayBenchmark", "QuickSortExtendedArrayBenchmark",
                                             "MemFree1", "MemFree2"};

using TRunParam = std::tuple<std::string, std::string>;  // manager, benchmark

class SortBenchmarkEndToEnd : public testing::TestWithParam<TRunParam> {};

}  // namespace

TEST_P(SortBenchmarkEndToEnd, RunsThroughTheConsole) {
  const auto& [manager, benchmark] = GetParam();
  // A copy in a folder of its own keeps the run's results file out of the build.
  TScratchFolder scratch;
  const std::string copy = scratch.CopyExecutable(ManagerExecutable(manager));
  const TChildResult r = RunChild({copy, "--run", benchmark}, {}, scratch.Path());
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

INSTANTIATE_TEST_SUITE_P(Builds, SortBenchmarkEndToEnd,
                         testing::Combine(testing::ValuesIn(BuiltManagers()), testing::ValuesIn(Benchmarks)),
                         [](const testing::TestParamInfo<TRunParam>& info) {
                           std::string name = std::get<0>(info.param) + "_" + std::get<1>(info.param);
                           for (char& ch : name)
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return name;
                         });
