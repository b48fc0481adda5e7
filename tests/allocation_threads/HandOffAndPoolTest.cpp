// The batch hand-off and the server pool: the class-level answers, runs scaled down
// through a table that knows every block's allocating and freeing thread, the
// workspace left out of the figures, and the error of a failing worker or start with
// every block given back.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "framework/BenchmarkClassUnit.h"
#include "tests/allocation_threads/HandOffExpectations.h"
#include "tests/allocation_threads/ThreadTestSupport.h"
#include "tests/support/TestSupport.h"

using namespace HandOffTest;
using namespace ThreadTest;

namespace {

// Both strings are initialised at run time, in the order they are written in this file. The next
// one appends this one, so this definition has to stay above it.
const std::string Tail = " Not a default benchmark: it counts in the scores only when it is checked and run.";
const std::string HandOffTail =
    " and pushes each batch onto one shared queue guarded by a lock; 8 consumer threads pop batches, read the "
    "bytes and free every block, so that any consumer frees blocks of any producer." +
    Tail;

}  // namespace

// The expected descriptions repeat the block counts, batch length, slot count and round count in
// words, so a change to one of those figures in a benchmark's description has to be made here as
// well.
TEST(HandOffAndPoolClass, AnswersRegistrationAndInstanceOutsideTheDefaultSet) {
  const TExpectedClassAnswers rows[] = {
      {&TBatchHandOffBenchmark::Class(), "Batch hand-off, any to any",
       "A multi-threaded benchmark of blocks handed over in batches: 8 producer threads allocate 2,000,000 "
       "blocks of 64 bytes each, write their first and last byte, fill batches of 4,096 blocks" +
           HandOffTail,
       0.6, 1.0, bmMultiThreadCrossThreadFree, false},
      {&TBatchHandOffMixBenchmark::Class(), "Batch hand-off, any to any, mixed sizes",
       "A multi-threaded benchmark of blocks handed over in batches: 8 producer threads allocate 2,000,000 "
       "blocks each, of mixed sizes as in the real-world mix, write their first and last byte, fill batches "
       "of 4,096 blocks" +
           HandOffTail,
       0.6, 1.0, bmMultiThreadCrossThreadFree, false},
      {&TServerPoolBenchmark::Class(), "Server pool",
       "A multi-threaded benchmark of a server's shared pool of blocks: a table of 100,000 slots, filled by 8 "
       "worker threads; in each of 10 rounds each worker 100,000 times picks a random slot, reads and frees "
       "the block there, whichever thread allocated it, and allocates a new one of 16 to 1,000 bytes into it, "
       "writing its first and last byte. A block's owner is whoever touched its slot last." +
           Tail,
       0.6, 1.0, bmMultiThreadCrossThreadFree, false},
  };
  for (const TExpectedClassAnswers& row : rows) {
    // Names the row in each failure message, since all three rows go through the same checking
    // call.
    SCOPED_TRACE(row.Name);
    ExpectClassAnswers(row);
  }
}

// No run takes place here: the baseline has to include the workspace as soon as the benchmark
// object exists.
TEST(HandOffAndPoolClass, TheSharedTablesLieOutsideTheFiguresOfTheRun) {
  // 32 batches of 4,096 entries of 16 bytes and a 64-byte header; 100,000 slots of 16 bytes.
  const std::int32_t handOffKB = (32 * (64 + 4096 * 16) + 4095) / 4096 * 4;
  // Sizes are rounded up to whole 4,096-byte pages and then given in KB, so the division must come
  // before the multiplication by 4. The pool's 1,600,000 bytes take 391 pages, or 1,564 KB; the
  // hand-off's 2,099,200 bytes take 513 pages, or 2,052 KB.
  const std::int32_t poolKB = (100000 * 16 + 4095) / 4096 * 4;
  // Ties the figure worked out by hand above to the real plan, so a changed plan fails here and
  // not only as a baseline that is off by some pages.
  EXPECT_EQ(HandOffWorkspaceBytes(HandOffPlan(THandOffSizes::Fixed64)), 32u * (64 + 4096 * 16));
  TBatchHandOffBenchmark handOff(TBatchHandOffBenchmark::Class());
  TServerPoolBenchmark pool(TServerPoolBenchmark::Class());
  EXPECT_EQ(handOff.GetUsageBaseline(), StartupUsageKB + handOffKB);
  EXPECT_EQ(pool.GetUsageBaseline(), StartupUsageKB + poolKB);
}

// ---- the batch hand-off ----

namespace {

struct THandOffRow {
  const char* Label;
  THandOffPlan Plan;
};

void PrintTo(const THandOffRow& row, std::ostream* os) { *os << row.Label; }

class HandOff : public testing::TestWithParam<THandOffRow> {};

}  // namespace

// Runs one scaled-down plan directly on a workspace of the plan's own size, then compares the
// recorded traffic with what that plan must produce.
TEST_P(HandOff, EveryBlockIsFreedOnceByAConsumer) {
  const THandOffPlan& plan = GetParam().Plan;
  TTestWorkspace workspace(HandOffWorkspaceBytes(plan));
  TOwnershipTraffic traffic;
  TProbedBenchmark<TBatchHandOffBenchmark> bench;
  std::vector<std::size_t> blocksAtSample;
  // Notes how many allocations had been made at each sample, which lets the end of the test tell
  // when the last sample was taken.
  bench.OnSample = [&] { blocksAtSample.push_back(traffic.Made(TMMCallKind::Allocate)); };
  // An empty string means that no exception ended the run. The assertion stops the test otherwise,
  // because the traffic of a run cut short would not match the plan.
  ASSERT_EQ(CrossThreadTest::RunCatchingPlan(bench, [&] { RunHandOff(bench, plan, workspace.Memory()); }), "");
  ExpectHandOffTraffic(traffic, plan);
  // Sampled while the workers ran, and once more after the last had ended.
  ASSERT_FALSE(blocksAtSample.empty());
  // Equal counts mean that no allocation followed the last sample.
  EXPECT_EQ(blocksAtSample.back(), traffic.Made(TMMCallKind::Allocate));
}

// In the first two rows 30,000 blocks make seven full batches of 4,096 and an eighth of 1,328.
// That is more than the four batches each producer has, so batches must be emptied and used again.
INSTANTIATE_TEST_SUITE_P(
    Plans, HandOff,
    testing::Values(THandOffRow{"Fixed64", {THandOffSizes::Fixed64, 8, 8, 30000, 4096, 4}},
                    THandOffRow{"Mixed", {THandOffSizes::Mixed, 8, 8, 30000, 4096, 4}},
                    // Batches of one block, one batch per producer: every block waits for a consumer.
                    THandOffRow{"BatchesOfOne", {THandOffSizes::Fixed64, 4, 4, 2000, 1, 1}},
                    // 1,000 blocks in batches of 300: the last batch of each producer holds 100.
                    THandOffRow{"ShortLastBatch", {THandOffSizes::Mixed, 3, 3, 1000, 300, 2}},
                    // No consumers: the one producer frees every batch it pushed, on its own thread.
                    THandOffRow{"OneThread", {THandOffSizes::Fixed64, 1, 0, 20000, 4096, 1}}),
    [](const auto& info) { return std::string(info.param.Label); });

// ---- the server pool ----

TEST(ServerPool, BlocksChangeHandsAndEveryOneIsFreedOnce) {
  const TPoolPlan plan{8, 5000, 3, 4000};
  TTestWorkspace workspace(PoolWorkspaceBytes(plan));
  TOwnershipTraffic traffic;
  TProbedBenchmark<TServerPoolBenchmark> bench;
  ASSERT_EQ(CrossThreadTest::RunCatchingPlan(bench, [&] { RunPool(bench, plan, workspace.Memory()); }), "");
  ExpectPoolTraffic(traffic, plan);
  EXPECT_GE(bench.Samples, 1);
}

// With a single worker no block can change hands, so the expectations must also hold when a
// block's allocator and its freer are the same thread.
TEST(ServerPool, OneWorkerFreesItsOwnBlocks) {
  const TPoolPlan plan{1, 300, 2, 1000};
  TTestWorkspace workspace(PoolWorkspaceBytes(plan));
  TOwnershipTraffic traffic;
  TProbedBenchmark<TServerPoolBenchmark> bench;
  ASSERT_EQ(CrossThreadTest::RunCatchingPlan(bench, [&] { RunPool(bench, plan, workspace.Memory()); }), "");
  ExpectPoolTraffic(traffic, plan);
}

// ---- worker errors ----

namespace {

enum class TShape { HandOff, Pool };
// The two allocation failures are injected through Refuse, the failing free through RefuseFree.
enum class TFailure { WorkerAllocation, WorkerFree, StartRecord };

struct TErrorRow {
  const char* Label;
  TShape Shape;
  TFailure Failure;
  std::size_t Ordinal;  // the failing call, counted over the threads it may happen in
  const char* Error;
};

void PrintTo(const TErrorRow& row, std::ostream* os) { *os << row.Label; }

class HandOffAndPoolErrors : public testing::TestWithParam<TErrorRow> {};

}  // namespace

// Makes exactly one call of the run fail, chosen by kind and ordinal, and expects the run to end
// with the matching message and no block left live.
TEST_P(HandOffAndPoolErrors, AFailureEndsTheRunWithItsErrorAndGivesEveryBlockBack) {
  const TErrorRow& row = GetParam();
  // The ordinals in the cases depend on these plans: the producers allocate 8 x 20,000 = 160,000
  // blocks, so the 50,000th worker allocation and the 50,000th counted free are both reached.
  // Smaller plans could finish before the failure happens.
  const THandOffPlan handOff{THandOffSizes::Mixed, 8, 8, 20000, 512, 2};
  const TPoolPlan pool{8, 5000, 4, 5000};
  TTestWorkspace workspace(row.Shape == TShape::HandOff ? HandOffWorkspaceBytes(handOff) : PoolWorkspaceBytes(pool));
  TOwnershipTraffic traffic;
  // Atomic because worker threads ask at the same time; each increment yields a different number,
  // so only one call can match the row's ordinal.
  std::atomic<std::size_t> seen{0};
  constexpr NativeUInt StartRecordSize = 2 * sizeof(void*);
  // Decides whether this call is the one to fail. Calls that are not of the row's kind return
  // before the counter moves, so the ordinal counts eligible calls only.
  auto picked = [&](const TCountingTraffic::TRequest& request, TFailure failure) {
    if (row.Failure != failure) return false;
    if (failure == TFailure::StartRecord) {
      // Start records are recognised by the calling thread and their size of two pointers, 16
      // bytes where a pointer has 8. Another request of that size on the main thread would be
      // counted too.
      if (!request.MainThread || request.Size != StartRecordSize) return false;
    } else if (request.MainThread || (failure == TFailure::WorkerFree && request.ThreadOrdinal == 0)) {
      return false;  // a worker's first call frees its start record
    }
    return ++seen == row.Ordinal;
  };
  // Other main-thread requests are also labelled WorkerAllocation here, but picked turns them down
  // because of their thread.
  traffic.Refuse = [&](const TCountingTraffic::TRequest& request) {
    return picked(request, request.MainThread && request.Size == StartRecordSize ? TFailure::StartRecord
                                                                                 : TFailure::WorkerAllocation);
  };
  traffic.RefuseFree = [&](const TCountingTraffic::TRequest& request) {
    return picked(request, TFailure::WorkerFree);
  };
  TProbedBenchmark<TBatchHandOffBenchmark> bench;
  const std::string error = CrossThreadTest::RunCatchingPlan(bench, [&] {
    if (row.Shape == TShape::HandOff)
      RunHandOff(bench, handOff, workspace.Memory());
    else
      RunPool(bench, pool, workspace.Memory());
  });
  EXPECT_EQ(error, row.Error);
  EXPECT_EQ(traffic.LiveBlocks(), 0u);
  EXPECT_EQ(traffic.StrayBlocks(), 0u);
}

// For the ninth start of the hand-off, eight of its 16 workers already have their start records
// when the refusal comes; for the fourth start of the pool, three of eight do. The run must
// therefore also clean up after a partial start.
INSTANTIATE_TEST_SUITE_P(
    Cases, HandOffAndPoolErrors,
    testing::Values(
        TErrorRow{"ProducerAllocation", TShape::HandOff, TFailure::WorkerAllocation, 50000, "Out of memory"},
        TErrorRow{"ConsumerFree", TShape::HandOff, TFailure::WorkerFree, 50000, "Invalid pointer operation"},
        TErrorRow{"NinthStartOfTheHandOff", TShape::HandOff, TFailure::StartRecord, 9, "Out of memory"},
        TErrorRow{"PoolAllocation", TShape::Pool, TFailure::WorkerAllocation, 30000, "Out of memory"},
        TErrorRow{"PoolFree", TShape::Pool, TFailure::WorkerFree, 30000, "Invalid pointer operation"},
        TErrorRow{"FourthStartOfThePool", TShape::Pool, TFailure::StartRecord, 4, "Out of memory"}),
    [](const auto& info) { return std::string(info.param.Label); });

// Goes through the run host instead of calling the run function, to check what a user sees: no
// result record, and a last line with the benchmark's name and the error.
TEST(HandOffAndPoolErrors, AFailedRunShowsTheWorkersErrorAndLeavesNoRow) {
  for (const TBenchmarkClass* benchmark : {&TBatchHandOffBenchmark::Class(), &TServerPoolBenchmark::Class()}) {
    SCOPED_TRACE(benchmark->GetBenchmarkName());
    TOwnershipTraffic traffic;
    // Main-thread allocations succeed, so the workers can be set up, and each worker's allocation
    // is refused from the first one on.
    traffic.Refuse = [](const TCountingTraffic::TRequest& request) { return !request.MainThread; };
    TCollectingRunHost host;
    EXPECT_FALSE(RunBenchmarkToOutcome(*benchmark, host));
    EXPECT_TRUE(host.Records.empty());
    ASSERT_FALSE(host.Lines.empty());
    EXPECT_EQ(host.Lines.back(), benchmark->GetBenchmarkName() + ": Out of memory");
    EXPECT_EQ(traffic.LiveBlocks(), 0u);
  }
}
