// Whole runs of the address-space, spread and linked-list benchmarks: the traffic of
// the small block creep, the linked list run with its walks to the end, the walks'
// reads of the first and the last object, and every benchmark of the family run by
// every built executable.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "benchmarks/allocation/AddressSpaceCreepBenchmark.h"
#include "benchmarks/allocation/LinkedListBenchmark.h"
#include "tests/allocation_spread/SpreadTestSupport.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestSupport.h"

using namespace SpreadTest;

// ---- through the recording table ----

INSTANTIATE_TEST_SUITE_P(Traffic, SpreadTableRun,
                         testing::Values(TTableRunCase{"Creep", &MakeSampled<TAddressSpaceCreepBench>,
                                                       &TableOf<TAddressSpaceCreepBench>, 51000000,
                                                       {{51000000, 50000000}}, 1, 256, 1}),
                         [](const testing::TestParamInfo<TTableRunCase>& info) { return std::string(info.param.Name); });

INSTANTIATE_TEST_SUITE_P(Objects, LinkedListWalks,
                         testing::Values(TTracedCase{"Head", 0, ObjectBlock[0]}, TTracedCase{"Tail", ListNodes - 1, 0}),
                         [](const testing::TestParamInfo<TTracedCase>& info) { return std::string(info.param.Name); });

TEST(LinkedListBench, WholeRunSamplesTheBuiltListAndTearsItDown) {
  std::unique_ptr<TQuillbarDEVazezmark> bench(MakeSampled<TLinkedListBench>());
  TCountingTraffic traffic(2 * ListAllocations + 1, false);
  int samples = 0;
  TSampleHook hook([&](TQuillbarDEVazezmark&) {
    ++samples;
    ExpectListAsBuilt(traffic);
  });
  bench->RunBenchmark();
  EXPECT_EQ(samples, 1);
  EXPECT_EQ(CountsOf(traffic), (TCounts{ListAllocations, ListAllocations}));
  ASSERT_EQ(traffic.Log().size(), 2 * ListAllocations);
  ExpectTornDownFromHead(traffic.LoggedCalls());
  // The destruction frees the instance and nothing else.
  bench.reset();
  ASSERT_EQ(traffic.Log().size(), 2 * ListAllocations + 1);
  EXPECT_EQ(traffic.Log().back().Call.Kind, TMMCallKind::Free);
  EXPECT_EQ(CountsOf(traffic), (TCounts{ListAllocations, ListAllocations + 1}));
}

// ---- the executables ----

namespace {

struct TConsoleCase {
  const char* Name;
  // Well below the bytes held at the peak sample: a manager may serve part of them
  // from space it reserved before the start-up sample.
  int LeastPeakKB;
};

const std::vector<TConsoleCase> Benchmarks = {
    {"Address space creep benchmark", 100000},        // 1,000,000 blocks of 128.5 bytes on average
    {"Address space creep (larger blocks)", 300000},  // 10,000 of 35,000 bytes
    {"Block size spread benchmark", 100000},          // 2,000,000 of 52 bytes
    {"Large block spread benchmark", 200000},         // 2,000 of 131,074 bytes
    {"Linked-list container benchmark", 50000},       // 131,072 nodes with objects of 518 bytes
};

void PrintTo(const TConsoleCase& c, std::ostream* out) { *out << c.Name; }

// The budget of the 32-bit process the benchmarks were made for: address space that
// creeps ends the run with "Out of memory".
const char* const Budget = "QUILLBAR_ADDRESS_SPACE=2G";

using TRunParam = std::tuple<std::string, TConsoleCase>;  // manager, benchmark

class SpreadBenchmarkEndToEnd : public testing::TestWithParam<TRunParam> {};

}  // namespace

TEST_P(SpreadBenchmarkEndToEnd, RunsThroughTheConsole) {
  const auto& [manager, benchmark] = GetParam();
  const TConsoleBenchmarkRun run = RunBenchmarkThroughConsole(manager, benchmark.Name, {Budget});
  ExpectOneMeasuredRun(run);
  for (std::int64_t peakKB : run.PeakKB) EXPECT_GE(peakKB, benchmark.LeastPeakKB) << run.Child.Stdout;
}

INSTANTIATE_TEST_SUITE_P(Builds, SpreadBenchmarkEndToEnd,
                         testing::Combine(testing::ValuesIn(BuiltManagers()), testing::ValuesIn(Benchmarks)),
                         [](const testing::TestParamInfo<TRunParam>& info) {
                           return TestNameOf(std::get<0>(info.param), std::get<1>(info.param).Name);
                         });
