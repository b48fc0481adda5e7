// "Large heap": the plan of its size classes, the check before the run, and its exact
// traffic through the counting table with a small live set and a short churn.
#include <gtest/gtest.h>

#include <memory>

#include "benchmarks/allocation/LargeHeapBenchmark.h"
#include "framework/LongRunSettings.h"
#include "platform/Errors.h"
#include "tests/support/CountingTraffic.h"
#include "tests/support/TestSupport.h"

using namespace LargeHeapBenchmark;

namespace {

TEST(LargeHeapPlan, EveryClassFrom16BytesTo64MBHoldsAnEqualShareOfTheLiveSet) {
  EXPECT_EQ(ClassLow(0), 16);
  EXPECT_EQ(ClassHigh(0), 31);
  EXPECT_EQ(ClassLow(SizeClasses - 1), 32 << 20);
  EXPECT_EQ(ClassHigh(SizeClasses - 1), 64 << 20);
  for (int c = 1; c < SizeClasses; ++c) EXPECT_EQ(ClassLow(c), ClassHigh(c - 1) + 1) << c;
  const std::uint64_t live = std::uint64_t{4} << 30;
  const TLargeHeapPlan plan = LargeHeapPlanFor(live);
  for (int c = 0; c < SizeClasses; ++c) {
    const double share = static_cast<double>(plan.Blocks[c]) * (ClassLow(c) + ClassHigh(c)) / 2;
    EXPECT_NEAR(share, static_cast<double>(live) / SizeClasses, 0.25 * static_cast<double>(live) / SizeClasses) << c;
  }
  EXPECT_NEAR(plan.MeanLiveBytes(), static_cast<double>(live), 0.02 * static_cast<double>(live));
  // Block j of a class goes to thread j mod 8: the threads' shares add up to the class.
  for (int c = 0; c < SizeClasses; ++c) {
    std::int64_t sum = 0;
    for (int t = 0; t < 8; ++t) sum += plan.ThreadBlocks(c, t, 8);
    EXPECT_EQ(sum, plan.Blocks[c]) << c;
  }
  // The smallest live set still has a block of the largest class.
  EXPECT_EQ(LargeHeapPlanFor(SmallestLargeHeapBytes).Blocks[SizeClasses - 1], 1);
}

TEST(LargeHeapFit, ALiveSetThatDoesNotFitSaysWhyAndHowToChangeIt) {
  const std::uint64_t G = std::uint64_t{1} << 30;
  EXPECT_FALSE(WhyLargeHeapDoesNotFit(4 * G, G / 4, 12 * G, 12 * G));
  EXPECT_EQ(WhyLargeHeapDoesNotFit(4 * G, G / 4, 4 * G, 12 * G),
            "A live set of 4G (QUILLBAR_LARGE_HEAP) needs about 5.8 GiB of address space, and the budget leaves "
            "4.0 GiB: QUILLBAR_ADDRESS_SPACE raises the budget, QUILLBAR_LARGE_HEAP lowers the live set");
  EXPECT_EQ(WhyLargeHeapDoesNotFit(4 * G, G / 4, 12 * G, 3 * G),
            "A live set of 4G (QUILLBAR_LARGE_HEAP) needs about 5.0 GiB of memory, and the machine has 3.0 GiB "
            "available: QUILLBAR_LARGE_HEAP lowers the live set");
}

class TTestLargeHeap;
class TTestLargeHeapClass : public TBenchmarkClassOf<TLargeHeapBenchmark, TLargeHeapBenchmarkClass> {
 public:
  int GetThreadCount() const override { return Threads; }
  double GetChurnSeconds() const override { return ChurnSeconds; }
  int Threads = 2;
  double ChurnSeconds = 1.5;
};

class LargeHeap : public ::testing::Test {
 protected:
  std::unique_ptr<TLargeHeapBenchmark> Create() {
    std::unique_ptr<TLargeHeapBenchmark> heap(static_cast<TLargeHeapBenchmark*>(descriptor.Create()));
    mm.Clear();
    return heap;
  }
  TScopedVariable size{LargeHeapVariable, "64M"};
  TTestLargeHeapClass descriptor;
  TCountingTraffic mm{[] {
    TCountingTraffic::TOptions options;
    options.TallySizes = true;
    return options;
  }()};
};

TEST_F(LargeHeap, FillsEachThreadsShareChurnsWithinTheClassesAndFreesEverything) {
  std::unique_ptr<TLargeHeapBenchmark> heap = Create();
  ASSERT_TRUE(heap->CanRun) << heap->SkipReason;
  const TLargeHeapPlan& plan = heap->Plan();
  const std::int64_t started = QueryPerformanceCounter();
  heap->RunBenchmark();
  EXPECT_GE(QueryPerformanceCounter() - started, 1500 * 1000000LL);
  const std::int64_t replacements = heap->Replacements();
  EXPECT_GT(replacements, 0);
  // The fill's blocks and one per replacement; each freed once by its own thread. The
  // instance is all that is left.
  EXPECT_EQ(mm.LiveBlocks(), 1u);
  EXPECT_EQ(mm.StrayBlocks(), 0u);
  std::size_t workerAllocations = 0, workerFrees = 0;
  for (const auto& t : mm.Threads())
    if (!t.MainThread) {
      workerAllocations += t.Of(TMMCallKind::Allocate);
      workerFrees += t.Of(TMMCallKind::Free);
      EXPECT_EQ(t.Of(TMMCallKind::Resize), 0u);
      for (const auto& [size, count] : t.AllocationsBySize()) {
        EXPECT_GE(size, 16u);
        EXPECT_LE(size, NativeUInt{64} << 20);
      }
    }
  EXPECT_EQ(workerAllocations, static_cast<std::size_t>(plan.TotalBlocks() + replacements));
  // Each worker frees its start record too.
  EXPECT_EQ(workerFrees, workerAllocations + 2);
  // Every class keeps its blocks: as many allocations of the largest class as it has
  // blocks, the ones that a replacement renewed aside.
  std::size_t largest = 0;
  for (const auto& [size, count] : mm.AllocationsBySize())
    if (size >= static_cast<NativeUInt>(ClassLow(SizeClasses - 1))) largest += count;
  EXPECT_GE(largest, static_cast<std::size_t>(plan.Blocks[SizeClasses - 1]));
  const std::optional<TOwnLiveBytes> live = heap->OwnLiveBytes();
  ASSERT_TRUE(live);
  EXPECT_EQ(live->AtEndBytes, 0);
  ASSERT_TRUE(live->PeakBytes);
  EXPECT_GT(static_cast<double>(*live->PeakBytes), 0.8 * plan.MeanLiveBytes());
  EXPECT_LT(static_cast<double>(*live->PeakBytes), 1.3 * plan.MeanLiveBytes());
}

TEST_F(LargeHeap, AWorkersOutOfMemoryEndsTheRunWithItAndFreesWhatWasHeld) {
  std::unique_ptr<TLargeHeapBenchmark> heap = Create();
  std::atomic<int> allocations{0};
  mm.Refuse = [&allocations](const TCountingTraffic::TRequest& r) {
    return r.Kind == TMMCallKind::Allocate && !r.MainThread && allocations.fetch_add(1) == 10000;
  };
  try {
    heap->RunBenchmark();
    ADD_FAILURE() << "the run did not fail";
  } catch (const EOutOfMemory& e) {
    EXPECT_STREQ(e.what(), "Out of memory");
  }
  EXPECT_EQ(mm.LiveBlocks(), 1u);  // the instance
  EXPECT_EQ(mm.StrayBlocks(), 0u);
}

// The machine's memory as the run sees it: plenty for the check before the run, then
// what a test says.
std::atomic<int> memoryReadings{0};
std::atomic<int> plentyReadings{0};
std::uint64_t FakeAvailableMemory() {
  return memoryReadings.fetch_add(1) < plentyReadings.load() ? std::uint64_t{64} << 30 : std::uint64_t{100} << 20;
}

TEST_F(LargeHeap, MemoryThatOthersTakeWhileTheHeapGrowsEndsTheRunWithOutOfMemory) {
  memoryReadings = 0;
  plentyReadings = 1;  // the check before the run
  std::uint64_t (*const saved)() = AvailableMemory;
  AvailableMemory = &FakeAvailableMemory;
  std::unique_ptr<TLargeHeapBenchmark> heap = Create();
  ASSERT_TRUE(heap->CanRun) << heap->SkipReason;
  try {
    heap->RunBenchmark();
    ADD_FAILURE() << "the run did not fail";
  } catch (const EOutOfMemory& e) {
    EXPECT_STREQ(e.what(), "Out of memory");
  }
  AvailableMemory = saved;
  EXPECT_GE(memoryReadings.load(), 2);
  EXPECT_EQ(mm.LiveBlocks(), 1u);  // the instance
  EXPECT_EQ(mm.StrayBlocks(), 0u);
}

TEST_F(LargeHeap, ALiveSetBeyondTheBudgetIsRefusedBeforeAnyCall) {
  const TScopedVariable huge(LargeHeapVariable, "64T");
  std::unique_ptr<TLargeHeapBenchmark> heap(static_cast<TLargeHeapBenchmark*>(descriptor.Create()));
  EXPECT_FALSE(heap->CanRun);
  EXPECT_EQ(heap->SkipReason.rfind("A live set of 65536G (QUILLBAR_LARGE_HEAP) needs about ", 0), 0u)
      << heap->SkipReason;
  EXPECT_EQ(mm.TotalCalls(), 1u);  // the instance, and nothing of the run
}

TEST(LargeHeapClass, IsALongRunOutsideTheDefaults) {
  const auto& c = static_cast<const TLargeHeapBenchmarkClass&>(TLargeHeapBenchmark::Class());
  EXPECT_EQ(c.GetBenchmarkName(), "Large heap");
  EXPECT_EQ(c.GetCategory(), bmLongRuns);
  EXPECT_FALSE(c.IsDefaultBenchmark());
  EXPECT_EQ(c.GetThreadCount(), 8);
  EXPECT_GE(c.GetChurnSeconds(), 30);
  EXPECT_EQ(FindBenchmarkClass("Large heap"), &c);
}

}  // namespace
