// Blocks freed by another thread: the class-level answers, and runs of the pipelines
// and of the rotation, scaled down, through a table that knows every block's
// allocating and freeing thread: every block freed exactly once and by a thread other
// than its allocator, the sizes and marks, the benchmark thread's own traffic, the
// samples, and the error of a failing worker or start with every block given back.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "benchmarks/allocation/CrossThreadFreeBenchmarkUnit.h"
#include "framework/DynamicArray.h"
#include "tests/allocation_threads/CrossThreadExpectations.h"
#include "tests/allocation_threads/ThreadTestSupport.h"
#include "tests/support/TestSupport.h"

using namespace CrossThreadFreeBenchmarkUnit;
using namespace CrossThreadTest;
using namespace ThreadTest;

// ---- class-level answers ----

namespace {

// Starts with a space because it is appended straight to the end of each description, and is a
// std::string so that adding it to a literal compiles.
const std::string Tail =
    " Every block is freed by a thread other than the one that allocated it. Not a default benchmark: it "
    "counts in the scores only when it is checked and run.";

}  // namespace

TEST(CrossThreadClass, AnswersRegistrationAndInstanceOutsideTheDefaultSet) {
  const TExpectedClassAnswers rows[] = {
      {&TProducerConsumerBenchmark::Class(), "Producer/consumer cross-thread free",
       "A multi-threaded benchmark of blocks passed between threads, as in a pipeline or a message queue: 4 "
       "producer threads allocate 1,000,000 blocks each, of mixed small sizes as in the real-world mix, write "
       "their first and last byte and pass them through bounded single-producer queues to 4 consumer threads, "
       "which read those bytes and free the blocks." +
           Tail,
       0.6, 1.0, bmMultiThreadCrossThreadFree, false},
      {&TRotatingOwnershipBenchmark::Class(), "Rotating ownership 8 threads",
       "A multi-threaded benchmark of rotating ownership, as in a worker pool: in each of 100 rounds each of 8 "
       "threads reads and frees the blocks that the 7 others allocated for it in the round before, then "
       "allocates 256 blocks of mixed sizes for each of them and writes their first and last byte." +
           Tail,
       0.6, 1.0, bmMultiThreadCrossThreadFree, false},
      {&TRemoteLargeFreeBenchmark::Class(), "Remote free of large blocks",
       "A multi-threaded benchmark of large blocks passed between threads: 4 producer threads allocate 5,000 "
       "blocks each, of 64 KB to 1 MB, write to every 4 KB of them and pass them through bounded "
       "single-producer queues to 4 consumer threads, which read them and free them." +
           Tail,
       0.5, 1.0, bmMultiThreadCrossThreadFree, false},
  };
  for (const TExpectedClassAnswers& row : rows) {
    SCOPED_TRACE(row.Name);
    ExpectClassAnswers(row);
  }
}

// ---- the pipelines ----

namespace {

struct TPipelineRow {
  const char* Label;
  TPipelinePlan Plan;
};

// GoogleTest finds this by argument-dependent lookup and prints the label for a parameter; without
// it the struct would show as raw bytes.
void PrintTo(const TPipelineRow& row, std::ostream* os) { *os << row.Label; }

// Serves only the TEST_P below. The plain TEST cases that share the name Pipeline do not derive
// from it and run once, without a parameter.
class Pipeline : public testing::TestWithParam<TPipelineRow> {};

}  // namespace

TEST_P(Pipeline, EveryBlockCrossesToTheConsumerAndIsFreedThereOnce) {
  const TPipelinePlan& plan = GetParam().Plan;
  TOwnershipTraffic traffic;
  // Large blocks are written at regular steps, so their check steps through the whole block; mixed
  // small ones keep Stride 0, which tests the first and last byte.
  if (plan.Kind == TBlockKind::Large) traffic.Stride = LargeStride;
  TProbedBenchmark<TProducerConsumerBenchmark> bench;
  std::vector<std::size_t> blocksAtSample;
  bench.OnSample = [&] { blocksAtSample.push_back(traffic.Made(TMMCallKind::Allocate)); };
  // A run that ended with an error would leave partial tallies, so the traffic is judged only
  // after an empty error.
  ASSERT_EQ(RunCatchingPlan(bench, [&] { RunPipeline(bench, plan); }), "");
  ExpectPipelineTraffic(traffic, plan);
  // Sampled while the workers ran, and once more after the last had ended.
  ASSERT_FALSE(blocksAtSample.empty());
  // A last sample taken before the final allocation would show a smaller count than the finished
  // table.
  EXPECT_EQ(blocksAtSample.back(), traffic.Made(TMMCallKind::Allocate));
}

// The label becomes the end of the test's name, so labels must be unique here and hold only
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Plans, Pipeline,
    testing::Values(TPipelineRow{"MixedSmall", {TBlockKind::MixedSmall, 20000, SmallQueueCapacity}},
                    // A queue of one entry: every push waits for the pop before it.
                    TPipelineRow{"MixedSmallQueueOfOne", {TBlockKind::MixedSmall, 3000, 1}},
                    TPipelineRow{"Large", {TBlockKind::Large, 100, LargeQueueCapacity}}),
    [](const auto& info) { return std::string(info.param.Label); });

TEST(Pipeline, TheFirstWorkerDrawsTheMixOfTheSharedGeneratorFromSeedZero) {
  EXPECT_EQ(ExpectedSizes(0, 8, 8, TBlockKind::MixedSmall),
            (std::vector<std::size_t>{1, 3, 882, 13, 280, 43, 327, 11}));
}

TEST(Pipeline, LargeBlocksAreSixtyFourKilobytesToOneMegabyte) {
  std::uint32_t seed = 0;
  NativeInt lowest = LargeMaxSize, highest = 0;
  for (int i = 0; i < 100000; ++i) {
    const NativeInt size = LargeBlockSize(seed);
    lowest = std::min(lowest, size);
    highest = std::max(highest, size);
  }
  EXPECT_GE(lowest, 64 * 1024);
  // The range spans 983,040 bytes, so 100,000 draws lie about 10 bytes apart on average and should
  // come within 64 of either end; the fixed starting seed makes the outcome the same on each run.
  EXPECT_LT(lowest, 64 * 1024 + 64);
  EXPECT_LE(highest, 1024 * 1024);
  EXPECT_GT(highest, 1024 * 1024 - 64);
}

// ---- rotating ownership ----

TEST(Rotation, EachWorkerFreesWhatTheOthersAllocatedForItInTheRoundBefore) {
  const TRotationPlan plan{40, 5};
  TOwnershipTraffic traffic;
  // Marks start again at 0 every round: with the 8 threads of the class text and 5 blocks per
  // share, a worker makes 7 * 5 = 35 blocks a round, so its allocation 35 is marked 0 and
  // allocation 36 is marked 1.
  traffic.MarkOf = [&](std::size_t ordinal) { return ordinal % ((RotationThreads - 1) * plan.BlocksPerShare); };
  TProbedBenchmark<TRotatingOwnershipBenchmark> bench;
  ASSERT_EQ(RunCatchingPlan(bench, [&] { RunRotation(bench, plan); }), "");
  ExpectRotationTraffic(traffic, plan);
  EXPECT_GE(bench.Samples, 1);
}

TEST(Rotation, NoRoundsMakeNoBlocks) {
  TOwnershipTraffic traffic;
  TProbedBenchmark<TRotatingOwnershipBenchmark> bench;
  ASSERT_EQ(RunCatchingPlan(bench, [&] { RunRotation(bench, {0, MaxBlocksPerShare}); }), "");
  EXPECT_EQ(traffic.LiveBlocks(), 0u);
  // Blocks made by the benchmark thread, such as start records, may still be freed by workers; a
  // pair with another allocator means that a worker made a block. The message names the freeing
  // thread.
  for (const auto& [pair, frees] : traffic.FreesByPair()) EXPECT_EQ(pair.Allocator, 0) << pair.Freer;
}

// ---- worker errors ----

namespace {

enum class TFailure { WorkerAllocation, WorkerFree, StartRecord };

struct TErrorRow {
  const char* Label;
  bool Rotation;
  TBlockKind Kind;  // of a pipeline
  TFailure Failure;
  std::size_t Ordinal;  // the failing call, counted over the threads it may happen in
  const char* Error;
};

void PrintTo(const TErrorRow& row, std::ostream* os) { *os << row.Label; }

class CrossThreadErrors : public testing::TestWithParam<TErrorRow> {};

}  // namespace

TEST_P(CrossThreadErrors, AFailureEndsTheRunWithItsErrorAndGivesEveryBlockBack) {
  const TErrorRow& row = GetParam();
  TOwnershipTraffic traffic;
  // Workers can reach the hooks at the same time, so the count is atomic and each matching call
  // gets its own number.
  std::atomic<std::size_t> seen{0};
  constexpr NativeUInt StartRecordSize = 2 * sizeof(void*);
  // Decides whether a call is the one to fail. Only calls that pass the filters reach the count,
  // and the test is for equality, so at most one call is refused and the cleanup after it goes
  // through. With Ordinal 6 and StartRecord, five start records succeed and the sixth fails.
  auto picked = [&](const TCountingTraffic::TRequest& request, TFailure failure) {
    if (row.Failure != failure) return false;
    if (failure == TFailure::StartRecord) {
      if (!request.MainThread || request.Size != StartRecordSize) return false;
    } else if (request.MainThread || (failure == TFailure::WorkerFree && request.ThreadOrdinal == 0)) {
      return false;  // a worker's first call frees its start record
    }
    return ++seen == row.Ordinal;
  };
  // The thread is part of the test because a worker may also ask for a block of this size; that
  // request counts as a worker allocation. Main-thread requests of other sizes get that label too,
  // but picked drops them.
  traffic.Refuse = [&](const TCountingTraffic::TRequest& request) {
    return picked(request, request.Kind == TMMCallKind::Allocate && request.Size == StartRecordSize &&
                                   request.MainThread
                               ? TFailure::StartRecord
                               : TFailure::WorkerAllocation);
  };
  traffic.RefuseFree = [&](const TCountingTraffic::TRequest& request) {
    return picked(request, TFailure::WorkerFree);
  };
  TProbedBenchmark<TProducerConsumerBenchmark> bench;
  const std::string error = RunCatchingPlan(bench, [&] {
    // Kind is ignored for a rotation. The plans must make at least as many matching calls as the
    // row's Ordinal, or nothing fails and the error stays empty.
    if (row.Rotation)
      RunRotation(bench, {RotationRounds, MaxBlocksPerShare});
    else
      RunPipeline(bench, {row.Kind, row.Kind == TBlockKind::Large ? NativeInt(200) : NativeInt(50000),
                          row.Kind == TBlockKind::Large ? LargeQueueCapacity : SmallQueueCapacity});
  });
  EXPECT_EQ(error, row.Error);
  EXPECT_EQ(traffic.LiveBlocks(), 0u);
  EXPECT_EQ(traffic.StrayBlocks(), 0u);
}

// By the class text a rotation round makes 8 * 7 * 256 = 14,336 blocks, so allocation 20,000 comes
// after the first round, when blocks have already been handed over to other workers.
INSTANTIATE_TEST_SUITE_P(
    Cases, CrossThreadErrors,
    testing::Values(
        TErrorRow{"ProducerAllocation", false, TBlockKind::MixedSmall, TFailure::WorkerAllocation, 30000,
                  "Out of memory"},
        TErrorRow{"ConsumerFree", false, TBlockKind::MixedSmall, TFailure::WorkerFree, 30000,
                  "Invalid pointer operation"},
        TErrorRow{"LargeProducerAllocation", false, TBlockKind::Large, TFailure::WorkerAllocation, 300,
                  "Out of memory"},
        TErrorRow{"SixthStartOfThePipeline", false, TBlockKind::MixedSmall, TFailure::StartRecord, 6,
                  "Out of memory"},
        TErrorRow{"RotationAllocation", true, TBlockKind::MixedSmall, TFailure::WorkerAllocation, 20000,
                  "Out of memory"},
        TErrorRow{"RotationFree", true, TBlockKind::MixedSmall, TFailure::WorkerFree, 20000,
                  "Invalid pointer operation"},
        TErrorRow{"FifthStartOfTheRotation", true, TBlockKind::MixedSmall, TFailure::StartRecord, 5,
                  "Out of memory"}),
    [](const auto& info) { return std::string(info.param.Label); });

TEST(CrossThreadErrors, AFailedRunShowsTheWorkersErrorAndLeavesNoRow) {
  TOwnershipTraffic traffic;
  // Refuses every worker allocation, so the benchmark, run here through its class and not with a
  // scaled-down plan, breaks off early. Frees are not refused.
  traffic.Refuse = [](const TCountingTraffic::TRequest& request) { return !request.MainThread; };
  TCollectingRunHost host;
  EXPECT_FALSE(RunBenchmarkToOutcome(TProducerConsumerBenchmark::Class(), host));
  EXPECT_TRUE(host.Records.empty());
  ASSERT_FALSE(host.Lines.empty());
  EXPECT_EQ(host.Lines.back(), "Producer/consumer cross-thread free: Out of memory");
  EXPECT_EQ(traffic.LiveBlocks(), 0u);
}
