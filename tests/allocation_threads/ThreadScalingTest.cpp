// Thread scaling: the 18 classes and their answers, the plans at each thread count
// with the total work held, and runs of the three works at 1 and at several threads
// through the ownership table, scaled down where the whole work would take long.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "benchmarks/allocation/ThreadScalingBenchmarks.h"
#include "framework/Random.h"
#include "tests/allocation_threads/HandOffExpectations.h"
#include "tests/allocation_threads/ThreadTestSupport.h"
#include "tests/support/TestSupport.h"

using namespace ThreadScalingBenchmarks;
using namespace ThreadTest;

// Index i stands for work i / 6 and thread count i % 6, so class 9 is the rotating ownership work
// at the fourth count. The order of ThreadScalingClasses must keep this layout, since every
// expectation below is derived from it.
TEST(ThreadScalingClass, EighteenBenchmarksOutsideTheDefaultSetWithTheirScalingPoints) {
  const std::vector<const TBenchmarkClass*> classes = ThreadScalingClasses();
  ASSERT_EQ(classes.size(), 18u);
  const char* works[] = {"Batch hand-off, any to any", "Rotating ownership", "Multi-threaded allocate, use and free"};
  const char* shortNames[] = {"Batch hand-off", "Rotating ownership", "Allocate, use and free"};
  // A class listed twice would still give 18 entries; only the set shows the repeat.
  std::set<const TBenchmarkClass*> distinct(classes.begin(), classes.end());
  EXPECT_EQ(distinct.size(), 18u);
  for (std::size_t i = 0; i < classes.size(); ++i) {
    const TBenchmarkClass& c = *classes[i];
    const int threads = ScalingThreadCounts[i % 6];
    const std::string work = works[i / 6];
    SCOPED_TRACE(c.GetBenchmarkName());
    EXPECT_EQ(c.GetBenchmarkName(),
              std::string("Scaling: ") + shortNames[i / 6] + ", " + std::to_string(threads) +
                  (threads == 1 ? " thread" : " threads"));
    EXPECT_EQ(c.GetCategory(), bmThreadScaling);
    EXPECT_FALSE(c.IsDefaultBenchmark());
    EXPECT_DOUBLE_EQ(c.GetSpeedWeight(), 0.6);
    const auto point = c.GetScalingPoint();
    // Stops the test here, because the lines below dereference the point.
    ASSERT_TRUE(point.has_value());
    EXPECT_EQ(point->Work, work);
    EXPECT_EQ(point->Threads, threads);
    // The cast needs the enumerators of TScaledWork in the same order as the works array above.
    EXPECT_EQ(point->Operations, ScaledOperations(static_cast<TScaledWork>(i / 6), threads));
    // The text ends at "thread" so that it matches both the singular and the plural.
    EXPECT_NE(c.GetBenchmarkDescription().find("at " + std::to_string(threads) + " thread"), std::string::npos);
    // In the registry, after the server pool, in this order.
    const NativeInt position = FindBenchmarkByName(c.GetBenchmarkName());
    EXPECT_EQ(position, FindBenchmarkByName("Server pool") + 1 + static_cast<NativeInt>(i));
  }
  EXPECT_FALSE(TServerPoolBenchmark::Class().GetScalingPoint().has_value());
}

TEST(ThreadScalingPlans, TheTotalWorkIsHeldAtEveryThreadCount) {
  for (int threads : ScalingThreadCounts) {
    SCOPED_TRACE(threads);
    const auto handOff = ScaledHandOffPlan(threads);
    EXPECT_EQ(handOff.Producers * handOff.BlocksPerProducer, ScaledHandOffBlocks);
    // At one thread this leaves a single producer and no consumer, so the producer has to free its
    // own blocks.
    EXPECT_EQ(handOff.Producers + handOff.Consumers, threads);
    EXPECT_EQ(handOff.BatchSize, 4096);
    EXPECT_EQ(ScaledOperations(TScaledWork::HandOff, threads), 32000000);

    NativeInt entries = 0;
    for (int i = 0; i < threads; ++i) {
      // Shares differ by at most one entry and thread 0 has a largest one. At 16 threads, 75,000
      // entries leave a remainder of 8, giving eight shares of 4,688 and eight of 4,687.
      EXPECT_LE(ScaledMixEntriesOf(threads, i), ScaledMixEntriesOf(threads, 0));
      EXPECT_GE(ScaledMixEntriesOf(threads, i) + 1, ScaledMixEntriesOf(threads, 0));
      entries += ScaledMixEntriesOf(threads, i);
    }
    EXPECT_EQ(entries, ScaledMixEntries);
    // One allocation and one free for each entry, in the fill and in each of the 100 passes:
    // 15,150,000 calls.
    EXPECT_EQ(ScaledOperations(TScaledWork::AllocAndFree, threads), 2 * (75000 + 100 * 75000));

    // The rotation's shares are whole blocks: within 4 % of 14,336 blocks a round.
    const auto rotation = ScaledRotationPlan(threads);
    EXPECT_EQ(rotation.Threads, threads);
    EXPECT_EQ(rotation.Rounds, 100);
    // Half of the operations are allocations, and 100 is the number of rounds, which leaves the
    // blocks of one round. With 32 threads there are 32 * 31 = 992 pairs; 14 blocks for each make
    // 13,888, about 3.1 % below 14,336.
    const double perRound = static_cast<double>(ScaledOperations(TScaledWork::Rotation, threads)) / 2 / 100;
    EXPECT_NEAR(perRound / ScaledRotationBlocksPerRound, 1.0, 0.04);
  }
  // At 8 threads the rotation is the cross-thread benchmark's own work.
  EXPECT_EQ(ScaledRotationPlan(8).BlocksPerShare, 256);
  EXPECT_EQ(ScaledRotationPlan(1).BlocksPerShare, 14336);
}

TEST(ThreadScalingRuns, TheHandOffAtOneThreadFreesEveryBlockOnTheThreadThatMadeIt) {
  auto plan = ScaledHandOffPlan(1);
  // Shortened before the workspace is made, because its size is computed from the plan. 50,000 is
  // not a multiple of the batch size 4,096: twelve full batches leave 848 blocks.
  plan.BlocksPerProducer = 50000;
  HandOffTest::TTestWorkspace workspace(BatchHandOffBenchmarkUnit::HandOffWorkspaceBytes(plan));
  TOwnershipTraffic traffic;
  TProbedBenchmark<TServerPoolBenchmark> bench;
  ASSERT_EQ(CrossThreadTest::RunCatchingPlan(
                bench, [&] { BatchHandOffBenchmarkUnit::RunHandOff(bench, plan, workspace.Memory()); }),
            "");
  HandOffTest::ExpectHandOffTraffic(traffic, plan);
}

TEST(ThreadScalingRuns, TheRotationAloneFreesItsOwnShareAndInPairsTheOthers) {
  for (int threads : {1, 2, 32}) {
    SCOPED_TRACE(threads);
    auto plan = ScaledRotationPlan(threads);
    plan.Rounds = 5;
    HandOffTest::TTestWorkspace workspace(CrossThreadFreeBenchmarkUnit::RotationCellsBytes(plan));
    TOwnershipTraffic traffic;
    // A lone thread is its own recipient; otherwise each thread hands a share to every thread but
    // itself.
    const NativeInt recipients = threads == 1 ? 1 : threads - 1;
    // The mark starts again at 0 after the blocks one thread makes in a round, so every round
    // repeats the same marks.
    traffic.MarkOf = [&](std::size_t ordinal) { return ordinal % (recipients * plan.BlocksPerShare); };
    TProbedBenchmark<TRotatingOwnershipBenchmark> bench;
    ASSERT_EQ(CrossThreadTest::RunCatchingPlan(
                  bench, [&] { CrossThreadFreeBenchmarkUnit::RunRotation(bench, plan, workspace.Memory()); }),
              "");
    EXPECT_EQ(traffic.LiveBlocks(), 0u);
    EXPECT_EQ(traffic.StrayBlocks(), 0u);
    EXPECT_EQ(traffic.WrongMarks(), 0u);
    CrossThreadTest::ExpectBenchmarkThreadTraffic(traffic, static_cast<std::size_t>(threads));
    const std::size_t blocks = static_cast<std::size_t>(plan.Rounds * recipients * plan.BlocksPerShare);
    std::size_t pairs = 0;
    for (const auto& [pair, frees] : traffic.FreesByPair()) {
      // Index 0 is the benchmark thread, whose own blocks are not part of the rotation.
      if (pair.Allocator == 0) continue;
      EXPECT_EQ(pair.Allocator == pair.Freer, threads == 1);
      EXPECT_EQ(frees, static_cast<std::size_t>(plan.Rounds * plan.BlocksPerShare));
      ++pairs;
    }
    // Pairs are ordered, so 1, 2 and 992 are expected. With the equal count checked for each, no
    // pair can be missing or make up for another.
    EXPECT_EQ(pairs, static_cast<std::size_t>(threads * recipients));
    for (const auto& thread : traffic.Threads()) {
      if (!thread.MainThread) {
        EXPECT_EQ(thread.Of(TMMCallKind::Allocate), blocks);
      }
    }
    // The calls that the scaling point counts.
    EXPECT_EQ(traffic.Made(TMMCallKind::Allocate) - (1 + 2 * static_cast<std::size_t>(threads)),
              static_cast<std::size_t>(ScaledOperations(TScaledWork::Rotation, threads) / 2 / 100 * plan.Rounds));
  }
}

// One thread makes the single-threaded benchmark's requests; at 16 threads 75,000
// entries do not divide.
TEST(ThreadScalingRuns, TheMixSplitsItsTablesOverTheThreadsAndKeepsItsCalls) {
  for (int threads : {1, 16}) {
    SCOPED_TRACE(threads);
    TOwnershipTraffic traffic;
    TProbedBenchmark<TServerPoolBenchmark> bench;
    ASSERT_EQ(CrossThreadTest::RunCatchingPlan(bench, [&] { RunScaledMix(bench, threads); }), "");
    EXPECT_EQ(traffic.LiveBlocks(), 0u);
    EXPECT_EQ(traffic.StrayBlocks(), 0u);
    CrossThreadTest::ExpectBenchmarkThreadTraffic(traffic, static_cast<std::size_t>(threads));
    // Which worker calls first is not fixed, so the counts are compared without order, while equal
    // counts are still kept apart. At 16 threads that is eight times 473,488 and eight times
    // 473,387.
    std::multiset<std::size_t> allocations;
    for (const auto& thread : traffic.Threads())
      if (!thread.MainThread) allocations.insert(thread.Of(TMMCallKind::Allocate));
    std::multiset<std::size_t> expected;
    for (int i = 0; i < threads; ++i)
      expected.insert(static_cast<std::size_t>(ScaledMixEntriesOf(threads, i) * (1 + ScaledMixPasses)));
    EXPECT_EQ(allocations, expected);
    std::size_t workerFrees = 0;
    // The one free taken off for each worker is that of its start record, which is not part of the
    // work.
    for (const auto& thread : traffic.Threads())
      if (!thread.MainThread) workerFrees += thread.Of(TMMCallKind::Free) - 1;
    EXPECT_EQ(static_cast<std::int64_t>(workerFrees + traffic.Made(TMMCallKind::Allocate)) -
                  static_cast<std::int64_t>(1 + 2 * threads),
              ScaledOperations(TScaledWork::AllocAndFree, threads));
    if (threads == 1) {
      // Restarts the random sequence, so that the sizes computed here are drawn from its
      // beginning. Anything drawn between this and the loop would shift them.
      ResetRandom();
      std::vector<std::size_t> expected;
      // Pass 0 is the fill, hence the inclusive bound: 101 rounds over the table. Unlike the
      // multiset above, this list also checks the order of the requests.
      for (int pass = 0; pass <= ScaledMixPasses; ++pass)
        for (NativeInt i = 0; i < ScaledMixEntries; ++i)
          expected.push_back(static_cast<std::size_t>(RealWorldMix::MixedBlockSize(i)));
      EXPECT_TRUE(traffic.SizesByThread().at(1) == expected) << "not the single-threaded benchmark's sizes";
    }
  }
}

TEST(ThreadScalingRuns, AWorkersFailureEndsTheRunWithItsError) {
  // One class of each work, all with several threads: indexes 1, 9 and 14 fall in the first,
  // second and third group of six.
  for (const TBenchmarkClass* c : {ThreadScalingClasses()[1], ThreadScalingClasses()[9], ThreadScalingClasses()[14]}) {
    SCOPED_TRACE(c->GetBenchmarkName());
    TOwnershipTraffic traffic;
    traffic.Refuse = [](const TCountingTraffic::TRequest& request) {
      // Sparing the main thread lets the set-up succeed. The ordinal is counted per thread, so
      // more than one worker can fail in the same run.
      return !request.MainThread && request.ThreadKindOrdinal == 1000;
    };
    TCollectingRunHost host;
    EXPECT_FALSE(RunBenchmarkToOutcome(*c, host));
    EXPECT_TRUE(host.Records.empty());
    ASSERT_FALSE(host.Lines.empty());
    EXPECT_EQ(host.Lines.back(), c->GetBenchmarkName() + ": Out of memory");
    // Blocks already handed to another thread, but not yet freed when the error came, must be
    // given back too.
    EXPECT_EQ(traffic.LiveBlocks(), 0u);
  }
}
