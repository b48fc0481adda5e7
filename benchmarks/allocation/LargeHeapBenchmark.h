// "Large heap": a live set of gigabytes (QUILLBAR_LARGE_HEAP, default 4G), in blocks of
// 16 bytes to 64 MB with every size class of twice the size before holding the same
// share of the bytes, built by eight threads and churned for at least 30 s (a random
// block freed and one of the same class allocated in its place), then freed. Where a
// manager's metadata, its page-level bookkeeping and its return of memory to the kernel
// dominate: its figures are the peaks over the live bytes, the system time and the
// page faults.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "framework/BenchmarkClassUnit.h"
#include "platform/MemoryManager.h"

namespace LargeHeapBenchmark {

// Class c holds sizes from 16 << c to (32 << c) - 1; the last one ends at 64 MB itself.
constexpr int SizeClasses = 22;
constexpr std::int64_t SmallestBlock = 16;
constexpr std::int64_t LargestBlock = std::int64_t{64} << 20;
constexpr std::int64_t ClassLow(int c) { return SmallestBlock << c; }
constexpr std::int64_t ClassHigh(int c) { return c == SizeClasses - 1 ? LargestBlock : (SmallestBlock << (c + 1)) - 1; }
constexpr int LargeHeapThreads = 8;
constexpr int MaximumLargeHeapThreads = 64;
constexpr double LargeHeapChurnSeconds = 30;

// The blocks of each class for a live set: the class's share over its mean size, at
// least one; and which of them each thread holds (block j of a class goes to thread
// j mod threads).
struct TLargeHeapPlan {
  std::array<std::int64_t, SizeClasses> Blocks{};
  std::int64_t TotalBlocks() const;
  // Blocks of class c that thread t holds.
  std::int64_t ThreadBlocks(int c, int t, int threads) const;
  // The live bytes the plan means to hold (the mean size of each block).
  double MeanLiveBytes() const;
};
TLargeHeapPlan LargeHeapPlanFor(std::uint64_t liveBytes);

// What a run of liveBytes needs beside the manager's own bookkeeping: the address space
// and the memory the check before the run asks for.
std::uint64_t AddressSpaceNeeded(std::uint64_t liveBytes, std::uint64_t slotBytes);
std::uint64_t MemoryNeeded(std::uint64_t liveBytes, std::uint64_t slotBytes);

// While the heap grows, each thread looks at the machine's available memory after every
// MemoryCheckBytes it allocated, and stops the run with "Out of memory" when less than
// MemoryFloorBytes are left: other programs may have taken what the check before the
// run found, and the kernel would otherwise end the largest process.
constexpr std::int64_t MemoryCheckBytes = std::int64_t{32} << 20;
constexpr std::uint64_t MemoryFloorBytes = std::uint64_t{256} << 20;
// The reading of the available memory (platform AvailableMemoryBytes); tests replace it.
extern std::uint64_t (*AvailableMemory)();

// Why a live set does not fit in the address space and memory available, or nothing.
std::optional<std::string> WhyLargeHeapDoesNotFit(std::uint64_t liveBytes, std::uint64_t slotBytes,
                                                  std::uint64_t availableAddressSpace,
                                                  std::uint64_t availableMemory);

}  // namespace LargeHeapBenchmark

class TLargeHeapWorkspace;

// Class-level answers; tests choose a shorter churn and fewer threads.
class TLargeHeapBenchmarkClass : public TBenchmarkClass {
 public:
  std::string GetBenchmarkName() const override { return "Large heap"; }
  std::string GetBenchmarkDescription() const override;
  double GetSpeedWeight() const override { return 0.3; }
  bool IsDefaultBenchmark() const override { return false; }
  TBenchmarkCategory GetCategory() const override { return bmLongRuns; }
  virtual int GetThreadCount() const { return LargeHeapBenchmark::LargeHeapThreads; }
  virtual double GetChurnSeconds() const { return LargeHeapBenchmark::LargeHeapChurnSeconds; }
};

class TLargeHeapBenchmark : public TQuillbarDEVazezmark {
 public:
  explicit TLargeHeapBenchmark(const TBenchmarkClass& benchmarkClass);
  ~TLargeHeapBenchmark() override;
  static const TBenchmarkClass& Class();

  std::int32_t GetUsageBaseline() override;
  void RunBenchmark() override;
  // Everything is freed by the end of the span; the peak is the sum of the threads'.
  std::optional<TOwnLiveBytes> OwnLiveBytes() const override;

  std::uint64_t LiveBytesAsked() const { return liveBytes_; }
  const LargeHeapBenchmark::TLargeHeapPlan& Plan() const { return plan_; }
  // Blocks replaced in the churn of the last run, by all threads.
  std::int64_t Replacements() const;

 private:
  const TLargeHeapBenchmarkClass& HeapClass() const {
    return static_cast<const TLargeHeapBenchmarkClass&>(ClassType());
  }

  std::uint64_t liveBytes_ = 0;
  LargeHeapBenchmark::TLargeHeapPlan plan_;
  TLargeHeapWorkspace* workspace_ = nullptr;
};
