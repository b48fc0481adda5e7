// Every sort and MemFree benchmark run by every built executable through "--run": the
// run completes and prints its one result line.
#include <gtest/gtest.h>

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
  const TConsoleBenchmarkRun run = RunBenchmarkThroughConsole(manager, benchmark, {});
  EXPECT_EQ(run.Child.ExitCode, 0) << run.Child.Stdout << run.Child.Stderr;
  EXPECT_EQ(run.Child.Stderr, "");
  for (std::uint64_t mticks : run.MTicks) EXPECT_GT(mticks, 0u) << run.Child.Stdout;
  EXPECT_EQ(run.Started, 1) << run.Child.Stdout;
  EXPECT_EQ(run.MTicks.size(), 1u) << run.Child.Stdout;
}

INSTANTIATE_TEST_SUITE_P(Builds, SortBenchmarkEndToEnd,
                         testing::Combine(testing::ValuesIn(BuiltManagers()), testing::ValuesIn(Benchmarks)),
                         [](const testing::TestParamInfo<TRunParam>& info) {
                           return TestNameOf(std::get<0>(info.param), std::get<1>(info.param));
                         });
