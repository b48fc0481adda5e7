// MemFree1 run to the end: the whole traffic, and the one sample that comes ten
// seconds after the last block of the work has been freed.
#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "benchmarks/access/MemFreeBenchmark1Unit.h"
#include "platform/Thread.h"
#include "tests/access_sort/SortTestSupport.h"

using namespace SortTest;

TEST(MemFree1, WholeRunSamplesOnceAfterTheWorkAndTheTenSecondPause) {
  using MemFreeBenchmark1Unit::BlockCount;
  constexpr NativeUInt ArraySize = 8 + sizeof(void*) * BlockCount;
  TTrackingManager mm;
  std::chrono::steady_clock::time_point arrayFreed;
  mm.BeforeFree = [&](const void*, NativeUInt size) {
    if (size == ArraySize) arrayFreed = std::chrono::steady_clock::now();
  };
  TSampleLog log(&mm);
  TSampled<TMemFreeThreads1> benchmark;
  benchmark.RunBenchmark();

  const std::vector<TMMCall> calls = mm.Calls();
  // Worker object, start record and its free, the array, the blocks and their frees,
  // the array's free, the worker's free.
  ASSERT_EQ(calls.size(), static_cast<std::size_t>(3 + 1 + 2 * BlockCount + 1 + 1));
  EXPECT_EQ(calls[0].Size, sizeof(MemFreeBenchmark1Unit::TMemFreeThread1));
  EXPECT_EQ(calls[3].Size, ArraySize);
  EXPECT_EQ(calls[4].Size, 1u);
  EXPECT_EQ(calls[3 + BlockCount].Size, 601u);
  EXPECT_EQ(CountOf(calls, TMMCallKind::Allocate), static_cast<std::size_t>(2 + 1 + BlockCount));
  EXPECT_EQ(CountOf(calls, TMMCallKind::Free), static_cast<std::size_t>(2 + 1 + BlockCount));
  EXPECT_EQ(calls[calls.size() - 2].In, calls[3].Out);
  EXPECT_EQ(calls.back().In, calls[0].Out);
  EXPECT_EQ(mm.LiveBlocks(), 0u);

  const std::vector<TSample> samples = log.Samples();
  ASSERT_EQ(samples.size(), 1u);
  EXPECT_EQ(samples[0].CallsBefore, calls.size() - 1);
  EXPECT_NE(samples[0].ThreadId, CurrentThreadId());
  // A sleep never ends early: the sample comes after the whole pause.
  EXPECT_GE(samples[0].Time - arrayFreed, std::chrono::milliseconds(MemFreeBenchmark1Unit::PauseMs));
}
