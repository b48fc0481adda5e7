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
  ExpectOneMeasuredRun(run);
}

INSTANTIATE_TEST_SUITE_P(Builds, SortBenchmarkEndToEnd,
                         testing::Combine(testing::ValuesIn(BuiltManagers()), testing::ValuesIn(Benchmarks)),
                         [](const testing::TestParamInfo<TRunParam>& info) {
                           return TestNameOf(std::get<0>(info.param), std::get<1>(info.param));
                         });
