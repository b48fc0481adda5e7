// Whole runs of the raw-performance and database-workload benchmarks: every call of
// their traffic by kind and thread, the peak samples, a worker that fails while the
// others finish, and the six run by every built executable.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <tuple>
#include <vector>

#include "benchmarks/allocation/OrvelDBBenchmarkUnit.h"
#include "benchmarks/allocation/RawPerformanceMultiThread.h"
#include "benchmarks/allocation/RawPerformanceSingleThread.h"
#include "platform/Errors.h"
#include "tests/allocation_raw/RawTestSupport.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestSupport.h"

using namespace RawTest;

namespace {

constexpr std::size_t Mi = 1024 * 1024;

std::size_t CallsOf(const TCountingTraffic::TThreadTraffic& thread) {
  std::size_t calls = 0;
  for (std::size_t c : thread.Calls) calls += c;
  return calls;
}

}  // namespace

// ---- raw performance ----

TEST(RawPerformanceFullRun, SingleThreadEveryStepOneStringAndASampleEvery65536Steps) {
  TCountingTraffic traffic(0, false);
  TCountingBenchmark<TRawPerformanceSingleThread> bench(traffic, TRawPerformanceSingleThread::Class());
  ASSERT_FALSE(RunCatching(bench));
  // 8,388,608 strings made; the first 16,361 steps free nothing, the release at the
  // end frees 16,361.
  EXPECT_EQ(traffic.Made(TMMCallKind::Allocate), 8 * Mi);
  EXPECT_EQ(traffic.Made(TMMCallKind::Free), 8 * Mi);
  EXPECT_EQ(traffic.Made(TMMCallKind::Resize), 0u);
  std::vector<std::size_t> expected;
  for (std::size_t k = 1; k <= 128; ++k) expected.push_back(2 * 65536 * k - 16361);
  expected.push_back(2 * 8 * Mi - 16361);  // after the loop
  EXPECT_EQ(bench.SampledAt, expected);
}

TEST(RawPerformanceFullRun, EightWorkersOfFourPassesEach) {
  TCountingTraffic traffic(0, false);
  TCountingBenchmark<TRawPerformanceMultiThread> bench(traffic, TRawPerformanceMultiThread::Class());
  ASSERT_FALSE(RunCatching(bench));
  const auto threads = traffic.Threads();
  ASSERT_EQ(threads.size(), 9u);
  for (const auto& thread : threads) {
    if (thread.MainThread) {
      EXPECT_EQ(thread.Of(TMMCallKind::Allocate), 16u);
      EXPECT_EQ(thread.Of(TMMCallKind::Free), 8u);
    } else {
      // Each pass makes 1,048,576 strings and frees as many; plus the start record.
      EXPECT_EQ(thread.Of(TMMCallKind::Allocate), 4 * Mi);
      EXPECT_EQ(thread.Of(TMMCallKind::Free), 4 * Mi + 1);
    }
    EXPECT_EQ(thread.Of(TMMCallKind::Resize), 0u);
  }
  EXPECT_EQ(bench.Samples.load(), 8 * 68);
}

TEST(RawPerformanceFullRun, AFailingWorkerEndsTheRunWithItsErrorOnceTheOthersFinish) {
  TCountingTraffic traffic(0, false);
  std::atomic<bool> chosen{false};
  traffic.Refuse = [&](const TCountingTraffic::TRequest& r) {
    // Once a ring is full, odd ordinals are the allocations.
    return !r.MainThread && r.ThreadOrdinal == 100001 && !chosen.exchange(true);
  };
  TCountingBenchmark<TRawPerformanceMultiThread> bench(traffic, TRawPerformanceMultiThread::Class());
  EXPECT_TRUE(Raised<EOutOfMemory>(RunCatching(bench)));
  std::size_t finished = 0, failed = 0;
  for (const auto& thread : traffic.Threads()) {
    if (thread.MainThread) continue;
    if (CallsOf(thread) == 8 * Mi + 1) {
      ++finished;
    } else {
      ++failed;
      EXPECT_LT(CallsOf(thread), 8 * Mi);
      // The refused string aside, every string made was released with the ring.
      EXPECT_EQ(thread.Of(TMMCallKind::Free), thread.Of(TMMCallKind::Allocate));
    }
  }
  EXPECT_EQ(finished, 7u);
  EXPECT_EQ(failed, 1u);
}

// ---- the database workload ----

struct TOrvelFullRow {
  const char* Label;
  const TOrvelBenchmarkClass& (*Class)();
  int Workers;
  int SamplesPerWorker;  // phases 1 and 2 every 65,536 steps, phase 3 every 4,096
};

void PrintTo(const TOrvelFullRow& row, std::ostream* os) { *os << row.Label; }

class OrvelFullRun : public testing::TestWithParam<TOrvelFullRow> {};

TEST_P(OrvelFullRun, EveryBlockFreedAndTheSamplesOfEachWorker) {
  const TOrvelFullRow& row = GetParam();
  TWorkerTraffic traffic(0, false);
  TCountingBenchmark<TOrvelBenchmark> bench(traffic, row.Class());
  ASSERT_FALSE(RunCatching(bench));
  ASSERT_TRUE(traffic.WaitForFreedWorkers(row.Workers));
  const auto threads = traffic.Threads();
  ASSERT_EQ(threads.size(), 1u + row.Workers);
  for (const auto& thread : threads) {
    if (!thread.MainThread) continue;
    EXPECT_EQ(thread.Of(TMMCallKind::Allocate), 2u * row.Workers);
    EXPECT_EQ(thread.Of(TMMCallKind::Free), 0u);
  }
  EXPECT_EQ(traffic.Made(TMMCallKind::Allocate), traffic.Made(TMMCallKind::Free));
  EXPECT_EQ(bench.Samples.load(), row.Workers * row.SamplesPerWorker);
}

INSTANTIATE_TEST_SUITE_P(
    Registered, OrvelFullRun,
    testing::Values(TOrvelFullRow{"OneWorker", &TOrvelBenchmark1Thread::Class, 1, 16 + 16 + 245},
                    TOrvelFullRow{"EightWorkers", &TOrvelBenchmark8Threads::Class, 8, 2 + 2 + 31}),
    [](const auto& info) { return std::string(info.param.Label); });

// ---- the executables ----

namespace {

const std::vector<std::string> Benchmarks = {"Raw Performance 1 thread", "Raw Performance 8 threads",
                                             "OrvelDB with 1 thread(s)", "OrvelDB with 2 thread(s)",
                                             "OrvelDB with 4 thread(s)", "OrvelDB with 8 thread(s)"};

// The 32-bit process's budget, which these benchmarks were made to fit.
const char* const Budget = "QUILLBAR_ADDRESS_SPACE=2G";

using TRunParam = std::tuple<std::string, std::string>;  // manager, benchmark

class RawBenchmarkEndToEnd : public testing::TestWithParam<TRunParam> {};

}  // namespace

TEST_P(RawBenchmarkEndToEnd, RunsThroughTheConsole) {
  const auto& [manager, benchmark] = GetParam();
  const TConsoleBenchmarkRun run = RunBenchmarkThroughConsole(manager, benchmark, {Budget});
  ExpectOneMeasuredRun(run);
}

INSTANTIATE_TEST_SUITE_P(Builds, RawBenchmarkEndToEnd,
                         testing::Combine(testing::ValuesIn(BuiltManagers()), testing::ValuesIn(Benchmarks)),
                         [](const testing::TestParamInfo<TRunParam>& info) {
                           return TestNameOf(std::get<0>(info.param), std::get<1>(info.param));
                         });
