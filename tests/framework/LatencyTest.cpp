// Latency runs in this process: the histogram's buckets and ladder, the timing table
// that only a latency run installs, its counts from many threads, the stand-in
// manager whose slow calls the ladder must find, and the bounded memory of a long run.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

#include "framework/BenchmarkClassUnit.h"
#include "framework/LatencyEntryPoints.h"
#include "framework/Random.h"
#include "framework/RunProtocol.h"
#include "platform/AddressSpace.h"
#include "platform/MemoryManager.h"
#include "platform/TimeStampCounter.h"
#include "tests/support/CountingTraffic.h"

namespace {

std::uint64_t TicksOf(double ns, const TLatencyFigures& figures) {
  return static_cast<std::uint64_t>(std::llround(ns * figures.TicksPerNs));
}

TEST(LatencyHistogram, EveryValueLiesInItsBucketWithinOnePercent) {
  const std::uint64_t values[] = {0, 1, 127, 255, 256, 257, 511, 512, 1000, 12345, 999999, 1ull << 30,
                                  (1ull << 36) - 1};
  std::size_t previous = 0;
  for (const std::uint64_t v : values) {
    const std::size_t bucket = TLatencyHistogram::BucketOf(v);
    EXPECT_GE(bucket, previous) << v;
    previous = bucket;
    EXPECT_LE(TLatencyHistogram::BucketLow(bucket), v) << v;
    EXPECT_GE(TLatencyHistogram::BucketHigh(bucket), v) << v;
    const std::uint64_t width = TLatencyHistogram::BucketHigh(bucket) - TLatencyHistogram::BucketLow(bucket) + 1;
    if (v < 256) EXPECT_EQ(width, 1u) << v;
    else EXPECT_LE(static_cast<double>(width) / static_cast<double>(TLatencyHistogram::BucketLow(bucket)), 1.0 / 128) << v;
  }
  // The buckets tile the range: each begins right after the one before.
  for (std::size_t b = 1; b < TLatencyHistogram::BucketCount; ++b)
    ASSERT_EQ(TLatencyHistogram::BucketLow(b), TLatencyHistogram::BucketHigh(b - 1) + 1) << b;
  EXPECT_EQ(TLatencyHistogram::BucketOf(1ull << 40), TLatencyHistogram::BucketCount - 1);
}

TEST(LatencyHistogram, TheLadderCountsRanksExactly) {
  TLatencyHistogram h;
  EXPECT_EQ(h.PercentileTicks(500000), 0u);
  for (int i = 0; i < 9900; ++i) h.Record(100);
  for (int i = 0; i < 99; ++i) h.Record(100000);
  h.Record(1ull << 40);  // beyond the range: the last bucket, its time kept exactly as the slowest
  EXPECT_EQ(h.Count(), 10000u);
  EXPECT_EQ(h.PercentileTicks(500000), 100u);
  EXPECT_EQ(h.PercentileTicks(990000), TLatencyHistogram::BucketHigh(TLatencyHistogram::BucketOf(100000)))
      << "the 9,901st of 10,000 calls is the first slow one";
  EXPECT_EQ(h.PercentileTicks(999900), 1ull << 40);
  EXPECT_EQ(h.PercentileTicks(1000000), 1ull << 40);
  EXPECT_EQ(h.Max(), 1ull << 40);
  TLatencyHistogram shared;
  shared.RecordShared(7);
  shared.Add(h);
  EXPECT_EQ(shared.Count(), 10001u);
  EXPECT_EQ(shared.PercentileTicks(0), 7u);
}

TEST(LatencyHistogram, TheReportLineReadsBackAndRejectsOthers) {
  TLatencyFigures figures;
  figures.Every = 7;
  figures.TicksPerNs = 2.5;
  figures.FloorNs = 10.25;
  figures.Kinds[2].Count = 12345678901ull;
  figures.Kinds[2].Ns = {1, 2, 3, 4.5, 5000.125, 1e9};
  const std::optional<TLatencyFigures> back = ParseLatencyFigures(FormatLatencyFigures(figures));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->Every, 7u);
  EXPECT_DOUBLE_EQ(back->FloorNs, 10.25);
  EXPECT_EQ(back->Kinds[2].Count, 12345678901ull);
  EXPECT_DOUBLE_EQ(back->Kinds[2].Ns[4], 5000.125);
  EXPECT_DOUBLE_EQ(back->Kinds[2].Ns[5], 1e9);
  const std::string line = FormatLatencyFigures(figures);
  for (const std::string& bad : {std::string(), line.substr(0, line.size() / 2), line + " 1", std::string("x")})
    EXPECT_FALSE(ParseLatencyFigures(bad)) << bad;
}

TEST(LatencyHistogram, EveryTakesAWholeNumberInRange) {
  EXPECT_EQ(ParseLatencyEvery("1"), 1u);
  EXPECT_EQ(ParseLatencyEvery("1000000"), 1000000u);
  for (const char* bad : {"", "0", "-1", "1000001", "2x", " 3", "99999999"}) EXPECT_FALSE(ParseLatencyEvery(bad)) << bad;
}

// A stand-in manager: every block is one static buffer, and every 100th allocation
// spins SlowTicks counter ticks before it returns.
constexpr std::uint64_t SlowTicks = 200000;
alignas(16) char standInBlock[64];
std::atomic<std::uint64_t> standInCalls{0};
void* SpinningAllocate(std::size_t) {
  if (standInCalls.fetch_add(1, std::memory_order_relaxed) % 100 == 99) {
    const std::uint64_t start = ReadTimeStampCounterInline();
    while (ReadTimeStampCounterInline() - start < SlowTicks) {
    }
  }
  return standInBlock;
}
void KeepingFree(void*) {}
void* SameResize(void* p, std::size_t) { return p; }
void* StaticAllocateZeroed(std::size_t, std::size_t) { return standInBlock; }

class TStandInManager {
 public:
  TStandInManager() : saved_(MemoryManager) {
    standInCalls = 0;
    MemoryManager = {&SpinningAllocate, &KeepingFree, &SameResize, &StaticAllocateZeroed};
  }
  ~TStandInManager() { MemoryManager = saved_; }
  TStandInManager(const TStandInManager&) = delete;
  TStandInManager& operator=(const TStandInManager&) = delete;

 private:
  TMemoryManagerEntryPoints saved_;
};

TEST(LatencyRecorder, TheLadderFindsTheStandInsSlowCalls) {
  TStandInManager standIn;
  TLatencyRecorder recorder(1, 4);
  const std::size_t slow = TLatencyHistogram::BucketOf(SlowTicks);
  // The slowest call is the spin unless the machine stopped the thread in one: the
  // shared machine gets a few tries at a run without such a pause.
  bool maxAtTheSpin = false;
  for (int attempt = 0; attempt < 5 && !maxAtTheSpin; ++attempt) {
    standInCalls = 0;
    recorder.Begin();
    for (int i = 0; i < 2000; ++i) FreeMem(GetMem(16));
    const TLatencyFigures figures = recorder.End();
    const TLatencyLadder& allocate = figures.Of(TLatencyKind::Allocate);
    ASSERT_EQ(allocate.Count, 2000u);
    EXPECT_EQ(figures.Of(TLatencyKind::Free).Count, 2000u);
    EXPECT_EQ(figures.Of(TLatencyKind::All).Count, 4000u);
    EXPECT_GT(figures.TicksPerNs, 0.1);
    EXPECT_GT(figures.FloorNs, 0);
    // p50 and p90 are fast calls; p99 (the 1,981st of 2,000) is the fastest spin.
    EXPECT_LT(TicksOf(allocate.Ns[0], figures), SlowTicks / 100);
    EXPECT_LT(TicksOf(allocate.Ns[1], figures), SlowTicks / 100);
    const std::size_t p99 = TLatencyHistogram::BucketOf(TicksOf(allocate.Ns[2], figures));
    EXPECT_GE(p99, slow);
    EXPECT_LE(p99, slow + 1) << "p99 within one bucket of the spin";
    const std::size_t max = TLatencyHistogram::BucketOf(TicksOf(allocate.Ns[5], figures));
    EXPECT_GE(max, slow);
    maxAtTheSpin = max <= slow + 1;
  }
  EXPECT_TRUE(maxAtTheSpin) << "the slowest call within one bucket of the spin";
  EXPECT_EQ(MemoryManager.Allocate, &SpinningAllocate) << "End puts the wrapped table back";
}

TEST(LatencyRecorder, EveryNthCallIsTimedCountingFromTheFirst) {
  TStandInManager standIn;
  TLatencyRecorder recorder(7, 4);
  recorder.Begin();
  for (int i = 0; i < 700; ++i) GetMem(16);
  const TLatencyFigures figures = recorder.End();
  EXPECT_EQ(figures.Every, 7u);
  EXPECT_EQ(figures.Of(TLatencyKind::Allocate).Count, 100u);
  // A new span starts the count anew.
  recorder.Begin();
  GetMem(16);
  EXPECT_EQ(recorder.End().Of(TLatencyKind::Allocate).Count, 1u);
}

TEST(LatencyRecorder, ManyThreadsLoseNoCountBeyondTheOwnedSlots) {
  constexpr int threads = 40, callsPerThread = 20000;
  TLatencyRecorder recorder(1, 16);  // 24 of the threads share the last set
  recorder.Begin();
  std::atomic<int> ready{0};
  std::vector<std::thread> workers;
  for (int t = 0; t < threads; ++t)
    workers.emplace_back([&ready] {
      // All at once, so that the shared set is written by many threads together.
      ready.fetch_add(1);
      while (ready.load() < threads) {
      }
      for (int i = 0; i < callsPerThread; ++i) {
        void* p = GetMem(24 + i % 200);
        ReallocMem(p, 48 + i % 300);
        FreeMem(p);
      }
    });
  for (std::thread& w : workers) w.join();
  const TLatencyFigures figures = recorder.End();
  constexpr std::uint64_t calls = std::uint64_t{threads} * callsPerThread;
  EXPECT_EQ(figures.Of(TLatencyKind::Allocate).Count, calls);
  EXPECT_EQ(figures.Of(TLatencyKind::Resize).Count, calls);
  EXPECT_EQ(figures.Of(TLatencyKind::Free).Count, calls);
  EXPECT_EQ(figures.Of(TLatencyKind::All).Count, 3 * calls);
}

TEST(LatencyRecorder, TenMillionCallsKeepTheHistogramsMemoryFixed) {
  TStandInManager standIn;
  TLatencyRecorder recorder(1);
  EXPECT_LT(recorder.MappedBytes(), std::size_t{16} << 20);
  recorder.Begin();
  const TMemorySample before = SampleMemory();
  for (int i = 0; i < 5000000; ++i) FreeMem(GetMem(16));
  const TMemorySample after = SampleMemory();
  const TLatencyFigures figures = recorder.End();
  EXPECT_EQ(figures.Of(TLatencyKind::All).Count, 10000000u);
  // The histograms were mapped whole before; the calls only count in them.
  EXPECT_EQ(after.AddressSpaceKB, before.AddressSpaceKB);
  EXPECT_LE(after.ResidentKB, before.ResidentKB + 256);
}

TEST(LatencyRecorder, AFailedSpanPutsThePlainTableBack) {
  TStandInManager standIn;
  TLatencyRecorder recorder(1, 4);
  {
    TLatencySpan span(&recorder);
    EXPECT_NE(MemoryManager.Allocate, &SpinningAllocate);
    EXPECT_THROW(recorder.Begin(), EQuillbarError) << "one recorder at a time";
  }
  EXPECT_EQ(MemoryManager.Allocate, &SpinningAllocate);
  recorder.Begin();  // and it can start again
  recorder.End();
}

// An ordinary run keeps the plain table in its span; a latency run times every call of
// the span, passes each on once, and makes the same traffic.
TEST(LatencyRun, OnlyALatencyRunWrapsTheTableAndTheTrafficStaysTheSame) {
  const NativeInt index = FindBenchmarkByName("Small upsize benchmark");
  ASSERT_GE(index, 0);
  struct TRun {
    std::array<std::size_t, 4> Made{};
    std::array<std::size_t, 4> Wrapped{};  // made while another table was installed
    std::optional<TLatencyFigures> Latency;
  };
  const auto run = [&] {
    TCountingTraffic traffic(0, false);
    const TMemoryManagerEntryPoints counting = MemoryManager;
    std::array<std::atomic<std::size_t>, 4> wrapped{};
    traffic.Before = [&](const TCountingTraffic::TRequest& request) {
      if (MemoryManager.Allocate != counting.Allocate) ++wrapped[static_cast<int>(request.Kind)];
    };
    RandSeed.store(12345);
    TRun result;
    result.Latency = MeasureBenchmark(*BenchmarkRegistry[index]).Latency;
    for (int k = 0; k < 4; ++k) {
      result.Made[k] = traffic.Made(static_cast<TMMCallKind>(k));
      result.Wrapped[k] = wrapped[k];
    }
    return result;
  };
  ASSERT_EQ(ActiveLatencyRecorder(), nullptr);
  const TRun ordinary = run();
  EXPECT_FALSE(ordinary.Latency);
  EXPECT_EQ(ordinary.Wrapped, (std::array<std::size_t, 4>{})) << "no call of an ordinary run meets another table";
  PrepareLatencyRecorder(1);
  const TRun latency = run();
  ASSERT_TRUE(latency.Latency);
  EXPECT_EQ(latency.Made, ordinary.Made);
  const auto wrapped = [&](TMMCallKind kind) { return latency.Wrapped[static_cast<int>(kind)]; };
  EXPECT_GT(wrapped(TMMCallKind::Resize), 0u);
  EXPECT_EQ(latency.Latency->Of(TLatencyKind::Allocate).Count,
            wrapped(TMMCallKind::Allocate) + wrapped(TMMCallKind::AllocateZeroed));
  EXPECT_EQ(latency.Latency->Of(TLatencyKind::Free).Count, wrapped(TMMCallKind::Free));
  EXPECT_EQ(latency.Latency->Of(TLatencyKind::Resize).Count, wrapped(TMMCallKind::Resize));
}

}  // namespace
