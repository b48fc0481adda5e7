// The usage timeline: bounded and evenly thinned, safe from many threads, kept without
// a memory-manager call, and filled by the run protocol with the run's samples.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <thread>

#include "framework/RunProtocol.h"
#include "framework/UsageTimeline.h"
#include "platform/MemoryManager.h"
#include "tests/support/RecordingMemoryManager.h"

namespace {

// Reads the slots one after another, so it gives a consistent picture only while nobody appends.
std::vector<std::uint64_t> Tscs(const TUsageTimeline& timeline) {
  std::vector<std::uint64_t> tscs;
  for (std::size_t i = 0; i < timeline.Count(); ++i) tscs.push_back(timeline.Sample(i).Tsc.load());
  return tscs;
}

TEST(UsageTimeline, KeepsEverySampleUntilFull) {
  TUsageTimeline timeline(8);
  // Seven samples stay below the capacity of 8, so no thinning happens and the stride stays 1.
  // Opposite signs for the two usages would expose a swap.
  for (std::uint64_t t = 1; t <= 7; ++t) timeline.Append(t, static_cast<std::int32_t>(t), -static_cast<std::int32_t>(t));
  EXPECT_EQ(Tscs(timeline), (std::vector<std::uint64_t>{1, 2, 3, 4, 5, 6, 7}));
  EXPECT_EQ(timeline.Sample(6).AddressSpaceKB, 7);
  EXPECT_EQ(timeline.Sample(6).ResidentKB, -7);
  EXPECT_EQ(timeline.Stride(), 1u);
  timeline.Reset();
  EXPECT_EQ(timeline.Count(), 0u);
}

TEST(UsageTimeline, AFullBufferKeepsEverySecondSampleAndHalvesTheRate) {
  TUsageTimeline timeline(8);
  constexpr std::uint64_t appended = 1000;
  for (std::uint64_t t = 1; t <= appended; ++t) timeline.Append(t, 0, 0);
  const std::vector<std::uint64_t> tscs = Tscs(timeline);
  ASSERT_GE(tscs.size(), 4u);
  ASSERT_LE(tscs.size(), 8u);
  // The stride doubles each time the buffer fills. At 64, 1000 samples would need about 16 slots;
  // at 128 they need 8.
  EXPECT_GE(timeline.Stride(), 128u) << "1000 samples thinned into 8 slots";
  // The first sample survives every halving, so the timeline still begins where the run did.
  EXPECT_EQ(tscs.front(), 1u);
  EXPECT_TRUE(std::is_sorted(tscs.begin(), tscs.end()));
  // Evenly spread over the whole run: no gap wider than two strides, none at the end.
  for (std::size_t i = 1; i < tscs.size(); ++i) EXPECT_LE(tscs[i] - tscs[i - 1], 2 * timeline.Stride()) << i;
  EXPECT_GT(tscs.back(), appended - 2 * timeline.Stride());
}

TEST(UsageTimeline, ManyThreadsLoseNoSlotAndMixNoSamples) {
  TUsageTimeline timeline(1024);
  constexpr std::uint64_t perThread = 20000;
  std::vector<std::thread> threads;
  for (std::uint64_t thread = 1; thread <= 4; ++thread)
    threads.emplace_back([&timeline, thread] {
      // The time stamp encodes its origin: thread 3 at i = 25 gives 3000025, which splits back
      // into 3 and 25. As i stays below 1000000, the two parts cannot run into each other.
      for (std::uint64_t i = 0; i < perThread; ++i)
        timeline.Append(thread * 1000000 + i, static_cast<std::int32_t>(thread), static_cast<std::int32_t>(i));
    });
  // The slots are read only after all the writers have ended.
  for (std::thread& t : threads) t.join();
  // 80000 appends overflow 1024 slots many times, and a halving leaves at least 512 of them
  // filled.
  ASSERT_GE(timeline.Count(), 512u);
  ASSERT_LE(timeline.Count(), 1024u);
  std::set<std::uint64_t> seen;
  std::uint64_t last[5] = {};
  for (std::size_t i = 0; i < timeline.Count(); ++i) {
    const TUsageSample& s = timeline.Sample(i);
    const std::uint64_t tsc = s.Tsc.load();
    // The smallest stamp appended is 1000000, so a 0 can only be a slot that was counted but not
    // filled.
    ASSERT_NE(tsc, 0u) << "slot " << i << " was never written";
    const std::uint64_t thread = tsc / 1000000;
    ASSERT_TRUE(thread >= 1 && thread <= 4) << tsc;
    EXPECT_EQ(s.AddressSpaceKB, static_cast<std::int32_t>(thread)) << "sample " << i << " mixes two appends";
    EXPECT_EQ(s.ResidentKB, static_cast<std::int32_t>(tsc % 1000000));
    EXPECT_TRUE(seen.insert(tsc).second) << "sample kept twice";
    // Strictly greater than the thread's previous one, so thinning may drop samples but must not
    // reorder them.
    EXPECT_GT(tsc, last[thread]) << "a thread's samples keep their order";
    last[thread] = tsc;
  }
}

TEST(UsageTimeline, NeitherTheBufferNorItsSamplesCallTheMemoryManager) {
  TRecordingMemoryManager mm;
  // Built while recording, so that the buffer's own storage is covered as well as the appends.
  TUsageTimeline timeline(64);
  for (std::uint64_t t = 1; t <= 10000; ++t) timeline.Append(t, 1, 2);  // halves several times
  timeline.Reset();
  EXPECT_EQ(mm.CallCount(), 0u);
}

// Samples the usage 50 times, each time with one more block of growing size live.
class TSamplingBench : public TQuillbarDEVazezmark {
 public:
  using TQuillbarDEVazezmark::TQuillbarDEVazezmark;
  void RunBenchmark() override {
    TQuillbarDEVazezmark::RunBenchmark();
    for (int i = 1; i <= 50; ++i) {
      // Only one block is live at a time, from 64 KB in the first round to 3200 KB in the last.
      void* block = GetMem(static_cast<NativeUInt>(i) << 16);
      UpdatePeakUsage();
      FreeMem(block);
    }
  }
};

class TSamplingClass : public TBenchmarkClassOf<TSamplingBench> {
 public:
  std::string GetBenchmarkName() const override { return "Sampling bench"; }
};

TEST(UsageTimeline, ARunKeepsOneSamplePerUpdateWhosePeaksAreTheRunsPeaks) {
  ASSERT_NE(ActiveUsageTimeline(), nullptr) << "test processes keep timelines";
  TSamplingClass cls;
  TRecordingMemoryManager mm;
  const TBenchmarkMeasurement m = MeasureBenchmark(cls);
  // Ends the log here, so the counts cover the measurement and not the checks that follow.
  mm.SetRecording(false);
  ASSERT_EQ(m.Timeline.size(), 50u);
  // The span's traffic is exactly the benchmark's: 50 blocks and their frees, plus the
  // instance's own block and its free.
  EXPECT_EQ(mm.Count(TMMCallKind::Allocate) + mm.Count(TMMCallKind::AllocateZeroed), 51u);
  EXPECT_EQ(mm.Count(TMMCallKind::Free), 51u);
  std::int32_t maxAddressSpace = 0, maxResident = 0;
  double lastMs = 0;
  for (const TTimelinePoint& p : m.Timeline) {
    maxAddressSpace = std::max(maxAddressSpace, p.AddressSpaceKB);
    maxResident = std::max(maxResident, p.ResidentKB);
    EXPECT_GE(p.Ms, lastMs);
    lastMs = p.Ms;
  }
  // The reported peaks must be the largest samples. This holds because 50 samples fit without
  // thinning, which might otherwise drop the highest one.
  EXPECT_EQ(maxAddressSpace, m.PeakKB);
  EXPECT_EQ(maxResident, m.PeakResidentKB);
  // The span is in nanoseconds and the points in milliseconds, hence 1e6. The extra millisecond
  // allows for the two being derived separately.
  EXPECT_LE(lastMs, static_cast<double>(m.SpanEndNs - m.SpanStartNs) / 1e6 + 1);
}

}  // namespace
