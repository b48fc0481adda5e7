// The live-bytes table: the live total of hand-made traffic, blocks from before the
// span, threads at once, the calls it passes on, and real benchmarks against an
// independent count of the same traffic.
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <vector>

#include "framework/BenchmarkClassUnit.h"
#include "framework/LiveBytesEntryPoints.h"
#include "framework/LiveBytesRun.h"
#include "tests/support/CountingTraffic.h"

namespace {

TEST(LiveBytes, FollowsAllocationsResizesAndFrees) {
  void* before = GetMem(4000);  // handed out before the span
  void* resizedBefore = GetMem(300);
  TRecordingMemoryManager heap;
  TLiveBytesCounter counter;
  counter.Begin();
  void* a = GetMem(1000);
  void* b = GetMem(2000);
  ReallocMem(a, 5000);            // 7000 live
  FreeMem(b);                     // 5000
  void* z = AllocMem(100);        // 5100
  FreeMem(before);                // not the span's: no change
  ReallocMem(resizedBefore, 600);  // its new size is live: 5700
  FreeMem(a);
  FreeMem(z);
  const TLiveBytes live = counter.End();
  EXPECT_EQ(live.PeakBytes, 7000);
  EXPECT_EQ(live.EndBytes, 600);
  // Every call reached the table beneath, once.
  EXPECT_EQ(heap.Count(TMMCallKind::Allocate), 2u);
  EXPECT_EQ(heap.Count(TMMCallKind::Resize), 2u);
  EXPECT_EQ(heap.Count(TMMCallKind::Free), 4u);
  EXPECT_EQ(heap.Count(TMMCallKind::AllocateZeroed), 1u);
  FreeMem(resizedBefore);
  EXPECT_EQ(heap.Count(TMMCallKind::Free), 5u);  // the table is gone again
}

TEST(LiveBytes, ThreadsAtOnceAddUpExactly) {
  constexpr int Threads = 8, Blocks = 2000, Size = 100;
  TLiveBytesCounter counter;
  counter.Begin();
  std::vector<std::thread> threads;
  for (int t = 0; t < Threads; ++t)
    threads.emplace_back([] {
      std::vector<void*> blocks;
      for (int i = 0; i < Blocks; ++i) blocks.push_back(GetMem(Size));
      for (void* p : blocks) FreeMem(p);
    });
  for (std::thread& t : threads) t.join();
  const TLiveBytes live = counter.End();
  EXPECT_EQ(live.EndBytes, 0);
  EXPECT_GE(live.PeakBytes, Blocks * Size);
  EXPECT_LE(live.PeakBytes, Threads * Blocks * Size);
}

// The live total of a traffic as a test table sees it, one call at a time.
class TIndependentCount : public TCountingTraffic {
 public:
  TIndependentCount() : TCountingTraffic(Options()) {}
  std::int64_t Live = 0, Peak = 0;

 protected:
  void Releasing(const TRequest&, const TBlock& block) override { Live -= static_cast<std::int64_t>(block.Size); }
  void AfterCall(const TRequest& request, void* out) override {
    if (out == nullptr || request.Kind == TMMCallKind::Free) return;
    Live += static_cast<std::int64_t>(request.Size);
    Peak = std::max(Peak, Live);
  }

 private:
  static TOptions Options() {
    TOptions options;
    options.CatchStrays = false;
    options.OneCallAtATime = true;
    return options;
  }
};

TEST(LiveBytes, RealBenchmarksAgreeWithAnIndependentCount) {
  for (const char* name : {"Small upsize benchmark", "Fragmentation Test", "ReallocMem benchmark"}) {
    const NativeInt index = FindBenchmarkByName(name);
    ASSERT_GE(index, 0) << name;
    TIndependentCount independent;
    const TLiveBytes live = CountLiveBytes(*BenchmarkRegistry[index]);
    EXPECT_GT(independent.Peak, 1 << 20) << name;
    EXPECT_EQ(live.PeakBytes, independent.Peak) << name;
  }
}

}  // namespace
