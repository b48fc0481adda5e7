// Whole runs of the thread-stress and the cross-thread benchmarks: the traffic of
// every worker and of the benchmark thread, the waves and the samples, a wild worker
// that fails while the others finish, every cross-thread block freed once by another
// thread; and all six run by every built executable, completing under the default
// budget and ending with the error under an exhausted one.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "benchmarks/allocation/CrossThreadFreeBenchmarkUnit.h"
#include "benchmarks/allocation/StringThreadTestUnit.h"
#include "benchmarks/allocation/WildThreadsBenchmarkUnit.h"
#include "framework/PointerList.h"
#include "tests/allocation_threads/CrossThreadExpectations.h"
#include "tests/allocation_threads/HandOffExpectations.h"
#include "tests/allocation_threads/ThreadTestSupport.h"
#include "tests/support/CountingTraffic.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestSupport.h"

using namespace ThreadTest;
using TSizes = std::map<NativeUInt, std::size_t>;

namespace {

constexpr NativeUInt StartRecordSize = 2 * sizeof(void*);

NativeUInt ArrayBlockSize(NativeUInt count) { return 8 + count * sizeof(void*); }

// What a string worker allocates: two arrays of count references per repetition,
// count whole strings and count halves.
TSizes StringWorkerSizes(std::size_t reps, std::size_t count, NativeUInt wholeSize, NativeUInt halfSize) {
  return {{ArrayBlockSize(count), 2 * reps}, {wholeSize, count * reps}, {halfSize, count * reps}};
}

// The benchmark thread's shared state at each construction of a string worker.
struct TConstructionTrace {
  std::vector<std::int32_t> CountAt;
  void Attach(TCountingTraffic& traffic) {
    traffic.Before = [this](const TCountingTraffic::TRequest& request) {
      if (request.MainThread && request.Kind == TMMCallKind::Allocate &&
          request.Size == sizeof(StringThreadTestUnit::TStringThread))
        CountAt.push_back(StringThreadTestUnit::RunningThreadCount.load());
    };
  }
};

// Checks the benchmark thread's traffic and counts the workers of each kind; a worker
// gives back every block it made, its start record and itself.
std::map<std::string, std::size_t> StringWorkersByKind(const std::vector<TCountingTraffic::TThreadTraffic>& threads,
                                                       const std::map<std::string, TSizes>& kinds,
                                                       std::size_t workers) {
  std::map<std::string, std::size_t> found;
  EXPECT_EQ(threads.size(), 1 + workers);
  for (const auto& thread : threads) {
    if (thread.MainThread) {
      EXPECT_EQ(thread.AllocationsBySize(),
                (TSizes{{sizeof(StringThreadTestUnit::TStringThread), workers}, {StartRecordSize, workers}}));
      EXPECT_EQ(thread.Of(TMMCallKind::Free), 0u);
      continue;
    }
    std::string kind = "unknown";
    for (const auto& [name, sizes] : kinds)
      if (thread.AllocationsBySize() == sizes) kind = name;
    ++found[kind];
    EXPECT_EQ(thread.Of(TMMCallKind::Free), thread.Of(TMMCallKind::Allocate) + 2) << kind;
    EXPECT_EQ(thread.Of(TMMCallKind::Resize) + thread.Of(TMMCallKind::AllocateZeroed), 0u) << kind;
  }
  return found;
}

}  // namespace

// ---- whole runs through the counting table ----

TEST(StringThreadTestFull, FourWavesOfEightWorkersAndOneSampleAfterThem) {
  TCountingTraffic traffic({.FollowLive = false, .TallySizes = true});
  TConstructionTrace trace;
  trace.Attach(traffic);
  TProbedBenchmark<TStringThreadTest> bench;
  std::int32_t countAtSample = -1;
  bench.OnSample = [&] { countAtSample = StringThreadTestUnit::RunningThreadCount.load(); };
  ASSERT_EQ(RunCatching(bench), "");
  ASSERT_TRUE(traffic.WaitUntilAllReturned());
  const auto found = StringWorkersByKind(traffic.Threads(), {{"25 x 2,000 x 4,096", StringWorkerSizes(25, 2000, 4106, 2058)}}, 32);
  EXPECT_EQ(found, (std::map<std::string, std::size_t>{{"25 x 2,000 x 4,096", 32}}));
  ASSERT_EQ(trace.CountAt.size(), 32u);
  for (int wave = 1; wave < 4; ++wave) EXPECT_EQ(trace.CountAt[8 * wave], 0) << wave;
  EXPECT_EQ(bench.Samples, 1);
  EXPECT_EQ(countAtSample, 0);
}

TEST(ManyThreadsTestFull, EighteenHundredWorkersOfFiveKinds) {
  TCountingTraffic traffic({.FollowLive = false, .TallySizes = true});
  TProbedBenchmark<TManyThreadsTest> bench;
  std::int32_t countAtSample = -1;
  bench.OnSample = [&] { countAtSample = StringThreadTestUnit::RunningThreadCount.load(); };
  ASSERT_EQ(RunCatching(bench), "");
  ASSERT_TRUE(traffic.WaitUntilAllReturned());
  // Whole strings of 512, 4,096 and 1,048,576 characters, and their halves.
  const std::map<std::string, TSizes> kinds = {
      {"1,000 x 10 x 512", StringWorkerSizes(1000, 10, 522, 266)},
      {"10 x 2 x 4,096", StringWorkerSizes(10, 2, 4106, 2058)},
      {"10 x 2 x 1,048,576", StringWorkerSizes(10, 2, 1048586, 524298)},
      {"100 x 1 x 512", StringWorkerSizes(100, 1, 522, 266)},
      {"100 x 100 x 512", StringWorkerSizes(100, 100, 522, 266)},
  };
  EXPECT_EQ(StringWorkersByKind(traffic.Threads(), kinds, 1800),
            (std::map<std::string, std::size_t>{{"1,000 x 10 x 512", 100},
                                                {"10 x 2 x 4,096", 100},
                                                {"10 x 2 x 1,048,576", 100},
                                                {"100 x 1 x 512", 1000},
                                                {"100 x 100 x 512", 500}}));
  EXPECT_EQ(bench.Samples, 1);
  EXPECT_EQ(countAtSample, 0);
}

namespace {

using namespace WildThreadsBenchmarkUnit;

// Every allocation size of a wild worker, 1 .. 256 bytes.
bool AllSizesUpTo256(const TSizes& sizes) {
  return sizes.size() == 256 && sizes.begin()->first == 1 && sizes.rbegin()->first == 256;
}

}  // namespace

TEST(WildThreadsFull, NinetySixWorkersOf400604BlocksEach) {
  TCountingTraffic traffic({.FollowLive = false, .TallySizes = true});
  TProbedBenchmark<TWildThreads> bench;
  std::vector<std::size_t> mainFreesAtSample;
  bench.OnSample = [&] { mainFreesAtSample.push_back(traffic.Threads()[0].Of(TMMCallKind::Free)); };
  ASSERT_EQ(RunCatching(bench), "");
  EXPECT_EQ(traffic.Outstanding(), 0);
  const auto threads = traffic.Threads();
  ASSERT_EQ(threads.size(), 1u + WorkerCount);
  EXPECT_EQ(threads[0].Of(TMMCallKind::Allocate), 1u + 1 + 2 * WorkerCount);  // list, items, workers, start records
  EXPECT_EQ(threads[0].Of(TMMCallKind::Resize), 8u);
  EXPECT_EQ(threads[0].Of(TMMCallKind::Free), WorkerCount + 2u);
  for (std::size_t t = 1; t < threads.size(); ++t) {
    EXPECT_EQ(threads[t].Of(TMMCallKind::Allocate), 400604u) << t;
    EXPECT_EQ(threads[t].Of(TMMCallKind::Free), 400604u + 1) << t;
    EXPECT_TRUE(AllSizesUpTo256(threads[t].AllocationsBySize())) << t;
  }
  std::vector<std::size_t> expected;
  for (int k = 0; k < WorkerCount; ++k) expected.push_back(k);
  EXPECT_EQ(mainFreesAtSample, expected);
}

TEST(WildThreadsFull, AFailingWorkerEndsTheRunWithItsErrorOnceTheOthersHaveFinished) {
  TCountingTraffic traffic(0, false);
  std::atomic<bool> chosen{false};
  traffic.Refuse = [&](const TCountingTraffic::TRequest& request) {
    // The first worker to make an allocation after its 5,000th call fails from then on.
    if (request.MainThread || request.Kind != TMMCallKind::Allocate) return false;
    thread_local const TCountingTraffic* failingIn = nullptr;
    if (request.ThreadOrdinal >= 5000 && failingIn != &traffic && !chosen.exchange(true)) failingIn = &traffic;
    return failingIn == &traffic;
  };
  TProbedBenchmark<TWildThreads> bench;
  EXPECT_EQ(RunCatching(bench), "Out of memory");
  EXPECT_EQ(traffic.Outstanding(), 0);
  EXPECT_EQ(bench.Samples, WorkerCount);
  std::size_t finished = 0;
  for (const auto& thread : traffic.Threads()) finished += !thread.MainThread && thread.Of(TMMCallKind::Allocate) == 400604u;
  EXPECT_EQ(finished, WorkerCount - 1u);
}

// ---- the cross-thread benchmarks, whole, through the ownership table ----

TEST(CrossThreadFull, ProducerConsumerFreesEveryBlockOnceOnItsConsumer) {
  TOwnershipTraffic traffic;
  TProbedBenchmark<TProducerConsumerBenchmark> bench;
  ASSERT_EQ(RunCatching(bench), "");
  CrossThreadTest::ExpectPipelineTraffic(
      traffic, {CrossThreadTest::TBlockKind::MixedSmall, CrossThreadTest::SmallBlocksPerProducer,
                CrossThreadTest::SmallQueueCapacity});
  EXPECT_GE(bench.Samples, 1);
}

TEST(CrossThreadFull, RotatingOwnershipFreesEveryBlockOnceOnAnotherWorker) {
  TOwnershipTraffic traffic;
  traffic.MarkOf = [](std::size_t ordinal) {
    return ordinal % ((CrossThreadTest::RotationThreads - 1) * CrossThreadTest::MaxBlocksPerShare);
  };
  TProbedBenchmark<TRotatingOwnershipBenchmark> bench;
  ASSERT_EQ(RunCatching(bench), "");
  CrossThreadTest::ExpectRotationTraffic(traffic,
                                         {CrossThreadTest::RotationRounds, CrossThreadTest::MaxBlocksPerShare});
  EXPECT_GE(bench.Samples, 1);
}

TEST(CrossThreadFull, LargeBlocksAreFreedOnceOnTheirConsumer) {
  TOwnershipTraffic traffic;
  traffic.Stride = CrossThreadTest::LargeStride;
  TProbedBenchmark<TRemoteLargeFreeBenchmark> bench;
  ASSERT_EQ(RunCatching(bench), "");
  CrossThreadTest::ExpectPipelineTraffic(traffic, {CrossThreadTest::TBlockKind::Large,
                                                   CrossThreadTest::LargeBlocksPerProducer,
                                                   CrossThreadTest::LargeQueueCapacity});
  EXPECT_GE(bench.Samples, 1);
}

TEST(CrossThreadFull, BatchHandOffFreesEveryBlockOnceOnAConsumer) {
  for (const auto sizes : {HandOffTest::THandOffSizes::Fixed64, HandOffTest::THandOffSizes::Mixed}) {
    SCOPED_TRACE(sizes == HandOffTest::THandOffSizes::Fixed64 ? "64 bytes" : "mixed sizes");
    TOwnershipTraffic traffic;
    TProbedBenchmark<TBatchHandOffBenchmark> fixed;
    TProbedBenchmark<TBatchHandOffMixBenchmark> mixed;
    TQuillbarDEVazezmark& bench = sizes == HandOffTest::THandOffSizes::Fixed64
                                      ? static_cast<TQuillbarDEVazezmark&>(fixed)
                                      : static_cast<TQuillbarDEVazezmark&>(mixed);
    ASSERT_EQ(RunCatching(bench), "");
    HandOffTest::ExpectHandOffTraffic(traffic, HandOffTest::HandOffPlan(sizes));
    EXPECT_GE(fixed.Samples + mixed.Samples, 1);
  }
}

TEST(CrossThreadFull, ServerPoolFreesEveryBlockOnce) {
  TOwnershipTraffic traffic;
  TProbedBenchmark<TServerPoolBenchmark> bench;
  ASSERT_EQ(RunCatching(bench), "");
  HandOffTest::ExpectPoolTraffic(traffic, HandOffTest::PoolPlan);
  EXPECT_GE(bench.Samples, 1);
}

// ---- the executables ----

namespace {

const std::vector<std::string> Benchmarks = {"StringThreadTest",
                                             "ManyShortLivedThreads",
                                             "Transient threaded objects",
                                             "Producer/consumer cross-thread free",
                                             "Rotating ownership 8 threads",
                                             "Remote free of large blocks",
                                             "Batch hand-off, any to any",
                                             "Batch hand-off, any to any, mixed sizes",
                                             "Server pool"};

using TRunParam = std::tuple<std::string, std::string>;  // manager, benchmark

std::string ParamName(const testing::TestParamInfo<TRunParam>& info) {
  return TestNameOf(std::get<0>(info.param), std::get<1>(info.param));
}

bool HasLineStarting(const std::string& text, const std::string& prefix) {
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);)
    if (line.rfind(prefix, 0) == 0) return true;
  return false;
}

class ThreadBenchmarkEndToEnd : public testing::TestWithParam<TRunParam> {};

}  // namespace

TEST_P(ThreadBenchmarkEndToEnd, RunsThroughTheConsole) {
  const auto& [manager, benchmark] = GetParam();
  const TConsoleBenchmarkRun run = RunBenchmarkThroughConsole(manager, benchmark, {}, 300);
  ExpectOneMeasuredRun(run);
}

INSTANTIATE_TEST_SUITE_P(Builds, ThreadBenchmarkEndToEnd,
                         testing::Combine(testing::ValuesIn(BuiltManagers()), testing::ValuesIn(Benchmarks)),
                         ParamName);

namespace {

// jemalloc crashes inside itself when its address space runs out.
std::vector<std::string> ManagersThatFailCleanly() {
  std::vector<std::string> managers = BuiltManagers();
  managers.erase(std::remove(managers.begin(), managers.end(), "jemalloc"), managers.end());
  return managers;
}

// Runs the benchmark under the budget: its outcome line must be its error, with no
// result, and the command must end with exit code 1.
void ExpectErrorWithoutResult(const std::string& manager, const std::string& benchmark, const std::string& budget) {
  const TConsoleBenchmarkRun run =
      RunBenchmarkThroughConsole(manager, benchmark, {"QUILLBAR_ADDRESS_SPACE=" + budget}, 120);
  const TChildResult& r = run.Child;
  EXPECT_EQ(r.ExitCode, 1) << r.Stdout << r.Stderr;
  EXPECT_TRUE(HasLineStarting(r.Stdout, benchmark + ": ")) << r.Stdout;
  EXPECT_EQ(run.MTicks.size(), 0u) << r.Stdout;
}

class ThreadBenchmarkExhausted : public testing::TestWithParam<std::string> {};

}  // namespace

TEST_P(ThreadBenchmarkExhausted, ManyThreadsEndWithTheErrorWhenTheirStacksDoNotFit) {
  // 128 MB hold far fewer than the 1,250 stacks of 1 MiB: a start or a worker fails,
  // and the run still ends, with that error and no result.
  ExpectErrorWithoutResult(GetParam(), "ManyShortLivedThreads", "128M");
}

INSTANTIATE_TEST_SUITE_P(Builds, ThreadBenchmarkExhausted, testing::ValuesIn(ManagersThatFailCleanly()),
                         [](const auto& info) { return info.param; });

namespace {

class CrossThreadExhausted : public testing::TestWithParam<std::string> {};

}  // namespace

TEST_P(CrossThreadExhausted, ATightBudgetEndsTheRunWithTheErrorAndNoResult) {
  // 96 MB do not hold the program, eight stacks and the large blocks in flight: a
  // producer's block or a worker's start fails, and the run still ends.
  ExpectErrorWithoutResult(GetParam(), "Remote free of large blocks", "96M");
}

INSTANTIATE_TEST_SUITE_P(Builds, CrossThreadExhausted, testing::ValuesIn(ManagersThatFailCleanly()),
                         [](const auto& info) { return info.param; });
