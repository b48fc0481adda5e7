// The whole run of the 6-array single benchmark through the recording table, and
// every floating-point, Move and FillChar benchmark run by every built executable
// through "--run": each completes and prints its result line.
#include <gtest/gtest.h>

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
  const TConsoleBenchmarkRun run = RunBenchmarkThroughConsole(manager, benchmark, {Budget});
  ExpectOneMeasuredRun(run);
}

INSTANTIATE_TEST_SUITE_P(Builds, AccessBenchmarkEndToEnd,
                         testing::Combine(testing::ValuesIn(BuiltManagers()), testing::ValuesIn(Benchmarks)),
                         [](const testing::TestParamInfo<TRunParam>& info) {
                           return TestNameOf(std::get<0>(info.param), std::get<1>(info.param));
                         });
