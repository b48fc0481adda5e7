/*
 * Plans a live set as block counts for 22 size classes, refuses it if address space or memory will
 * not hold it, and otherwise has worker threads build, churn and free it. The constructor makes
 * the plan, the check and the workspace in that order; RunBenchmark then gives each thread one
 * lane of the workspace and a common deadline. A thread writes only its own lane, so the counters
 * need no lock, and the totals are summed from the lanes afterwards. A slot without a block is
 * null, so FreeAll serves success and failure alike.
 */
#include "benchmarks/allocation/LargeHeapBenchmark.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "benchmarks/BlockTouch.h"
#include "framework/LongRunSettings.h"
#include "framework/Random.h"
#include "framework/WorkerThreads.h"
#include "platform/AddressSpace.h"
#include "platform/Clock.h"
#include "platform/Errors.h"
#include "platform/PrivateMemory.h"
#include "platform/Thread.h"

namespace LargeHeapBenchmark {

std::int64_t TLargeHeapPlan::TotalBlocks() const {
  std::int64_t total = 0;
  for (std::int64_t n : Blocks) total += n;
  return total;
}

// The first n % threads threads take one block more, so the shares add up to n: 10 blocks on 8
// threads give threads 0 and 1 two each and the others one.
std::int64_t TLargeHeapPlan::ThreadBlocks(int c, int t, int threads) const {
  const std::int64_t n = Blocks[static_cast<std::size_t>(c)];
  return n / threads + (t < n % threads ? 1 : 0);
}

double TLargeHeapPlan::MeanLiveBytes() const {
  double bytes = 0;
  for (int c = 0; c < SizeClasses; ++c)
    bytes += static_cast<double>(Blocks[static_cast<std::size_t>(c)]) * (ClassLow(c) + ClassHigh(c)) / 2.0;
  return bytes;
}

TLargeHeapPlan LargeHeapPlanFor(std::uint64_t liveBytes) {
  TLargeHeapPlan plan;
  const double share = static_cast<double>(liveBytes) / SizeClasses;
  for (int c = 0; c < SizeClasses; ++c) {
    const double mean = (ClassLow(c) + ClassHigh(c)) / 2.0;
    // For 4 GiB the share is about 195.2 million bytes: class 0, with mean 23.5, gets some 8.3
    // million blocks, and the last class, with mean 50,331,648, gets 3.88 rounded to 4. The
    // minimum of one lets a small live set exceed the bytes asked for.
    plan.Blocks[static_cast<std::size_t>(c)] = std::max<std::int64_t>(1, std::llround(share / mean));
  }
  return plan;
}

// A manager's own bookkeeping and its threads' caches on top of the live bytes: a
// quarter of them in address space (reservations, partly used pages, 64 MiB arenas of
// eight threads), an eighth in memory.
std::uint64_t AddressSpaceNeeded(std::uint64_t liveBytes, std::uint64_t slotBytes) {
  // 4 GiB of live bytes ask for 5.5 GiB plus the slots; the fixed 512 MiB dominates for small live
  // sets.
  return liveBytes + liveBytes / 4 + slotBytes + (std::uint64_t{512} << 20);
}

// Both the constructor's check and the checks in Placed read through this pointer. Worker threads
// read it without a lock, so it must not change during a run.
std::uint64_t (*AvailableMemory)() = &AvailableMemoryBytes;

std::uint64_t MemoryNeeded(std::uint64_t liveBytes, std::uint64_t slotBytes) {
  // 4 GiB of live bytes ask for 4.75 GiB plus the slots.
  return liveBytes + liveBytes / 8 + slotBytes + (std::uint64_t{256} << 20);
}

namespace {

std::string Gibibytes(std::uint64_t bytes) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.1f GiB", static_cast<double>(bytes) / (std::uint64_t{1} << 30));
  return buffer;
}

}  // namespace

std::optional<std::string> WhyLargeHeapDoesNotFit(std::uint64_t liveBytes, std::uint64_t slotBytes,
                                                  std::uint64_t availableAddressSpace,
                                                  std::uint64_t availableMemory) {
  const std::string live = "A live set of " + FormatSize(liveBytes) + " (" + LargeHeapVariable + ")";
  const std::uint64_t space = AddressSpaceNeeded(liveBytes, slotBytes);
  // Address space is tested first, so when both fall short only this reason is given. A need equal
  // to what is available still fits.
  if (space > availableAddressSpace)
    return live + " needs about " + Gibibytes(space) + " of address space, and the budget leaves " +
           Gibibytes(availableAddressSpace) + ": QUILLBAR_ADDRESS_SPACE raises the budget, " + LargeHeapVariable +
           " lowers the live set";
  const std::uint64_t memory = MemoryNeeded(liveBytes, slotBytes);
  if (memory > availableMemory)
    return live + " needs about " + Gibibytes(memory) + " of memory, and the machine has " +
           Gibibytes(availableMemory) + " available: " + LargeHeapVariable + " lowers the live set";
  return std::nullopt;
}

}  // namespace LargeHeapBenchmark

using namespace LargeHeapBenchmark;

// One thread's blocks: its slots by class (class c's end in ClassEnd), each slot's
// size, its seed and its own count of the live bytes. Slots and sizes are in memory of
// their own whose pages are all present, so that the baseline leaves out of the
// resident set just what they hold.
struct alignas(64) TLargeHeapLane {
  void** Slots = nullptr;
  std::int32_t* Sizes = nullptr;
  NativeInt Count = 0;
  // Running totals: with 5 blocks in class 0 and 3 in class 1 the ends are 5 and 8, so slot 5 is
  // the first of class 1.
  std::array<NativeInt, SizeClasses> ClassEnd{};
  std::uint32_t Seed = 0;
  // The sum of Sizes over the slots that hold a block.
  std::int64_t Live = 0;
  std::int64_t Peak = 0;
  std::int64_t Replacements = 0;

  int ClassOf(NativeInt slot) const {
    // The slot must be below Count: the last end equals Count, which is what stops the scan. A
    // class without blocks in this lane has the same end as the one before and is passed over.
    int c = 0;
    while (slot >= ClassEnd[static_cast<std::size_t>(c)]) ++c;
    return c;
  }
};

class TLargeHeapWorkspace {
 public:
  TLargeHeapWorkspace(const TLargeHeapPlan& plan, int threads) : threads_(threads) {
    NativeInt total = 0;
    for (int t = 0; t < threads; ++t) {
      TLargeHeapLane& lane = lanes_[static_cast<std::size_t>(t)];
      for (int c = 0; c < SizeClasses; ++c) {
        lane.Count += static_cast<NativeInt>(plan.ThreadBlocks(c, t, threads));
        lane.ClassEnd[static_cast<std::size_t>(c)] = lane.Count;
      }
      // The factor is odd, so the threads' seeds are all different and none is zero.
      lane.Seed = 0x9E3779B9u * static_cast<std::uint32_t>(t + 1);
      total += lane.Count;
    }
    // With 8-byte pointers a slot takes 12 bytes; the two loops below hand out 8 and then 4 of
    // them per slot, which uses up the mapping exactly.
    bytes_ = static_cast<std::size_t>(total) * SlotBytes;
    // FreeAll also reads slots that Fill never reached, so the slots must start out null. The
    // destructor has to pass the same length as here.
    memory_ = static_cast<char*>(MapPrivateMemory(bytes_ == 0 ? 1 : bytes_));
    // Every lane's slots first, then every lane's sizes: each pointer stays aligned.
    char* next = memory_;
    for (int t = 0; t < threads; ++t) {
      TLargeHeapLane& lane = lanes_[static_cast<std::size_t>(t)];
      lane.Slots = reinterpret_cast<void**>(next);
      next += static_cast<std::size_t>(lane.Count) * sizeof(void*);
    }
    for (int t = 0; t < threads; ++t) {
      TLargeHeapLane& lane = lanes_[static_cast<std::size_t>(t)];
      lane.Sizes = reinterpret_cast<std::int32_t*>(next);
      next += static_cast<std::size_t>(lane.Count) * sizeof(std::int32_t);
    }
  }
  ~TLargeHeapWorkspace() { UnmapPrivateMemory(memory_, bytes_ == 0 ? 1 : bytes_); }
  TLargeHeapWorkspace(const TLargeHeapWorkspace&) = delete;
  TLargeHeapWorkspace& operator=(const TLargeHeapWorkspace&) = delete;

  static constexpr std::size_t SlotBytes = sizeof(void*) + sizeof(std::int32_t);
  std::size_t Bytes() const { return bytes_; }
  int Threads() const { return threads_; }
  TLargeHeapLane& Lane(int t) { return lanes_[static_cast<std::size_t>(t)]; }
  const TLargeHeapLane& Lane(int t) const { return lanes_[static_cast<std::size_t>(t)]; }

 private:
  const int threads_;
  std::array<TLargeHeapLane, MaximumLargeHeapThreads> lanes_{};
  std::size_t bytes_ = 0;
  char* memory_ = nullptr;
};

namespace {

inline std::int32_t SizeOfClass(std::uint32_t& seed, int c) {
  const std::int64_t low = ClassLow(c);
  // The span includes both ends: class 0 draws from 16 values, 16 to 31. Even the largest size,
  // 67,108,864, fits in 32 bits.
  return static_cast<std::int32_t>(low + RandomFrom(seed, static_cast<std::int32_t>(ClassHigh(c) - low + 1)));
}

// Builds the lane's share of the live set, replaces random blocks by blocks of the same
// class until the deadline, then frees every block; on an error the blocks held are
// freed before it goes on.
class TLargeHeapThread final : public TThread {
 public:
  TLargeHeapThread(TQuillbarDEVazezmark& benchmark, TLargeHeapLane& lane, std::int64_t deadlineNs)
      : TThread(true), benchmark_(benchmark), lane_(lane), deadlineNs_(deadlineNs) {}

 protected:
  void Execute() override {
    TLargeHeapLane& lane = lane_;
    try {
      // Fill does not look at the deadline; if it takes longer than that, Churn replaces nothing.
      Fill(lane);
      Churn(lane);
    } catch (...) {
      FreeAll(lane);
      throw;
    }
    FreeAll(lane);
  }

 private:
  void Placed(TLargeHeapLane& lane, NativeInt slot, std::int32_t size) {
    // Size and live count are entered before the memory check below can raise, because FreeAll
    // will take this block's size off Live again.
    lane.Sizes[slot] = size;
    lane.Live += size;
    if (lane.Live > lane.Peak) lane.Peak = lane.Live;
    // Samples the peak at every 1,024th block placed. The counter may wrap, since 2^32 is a
    // multiple of 1,024.
    if ((++operations_ & 1023) == 0) benchmark_.UpdatePeakUsage();
    // Counts bytes allocated, not net growth, so the checks go on during the churn, and a block of
    // 32 MiB or more triggers one by itself.
    allocatedSinceCheck_ += size;
    if (allocatedSinceCheck_ >= MemoryCheckBytes) [[unlikely]] {
      allocatedSinceCheck_ = 0;
      const std::uint64_t available = AvailableMemory();
      // A reading of zero does not end the run. The error leaves through Execute, which frees the
      // lane's blocks first.
      if (available != 0 && available < MemoryFloorBytes) RaiseOutOfMemory();
    }
  }

  void Fill(TLargeHeapLane& lane) {
    NativeInt slot = 0;
    for (int c = 0; c < SizeClasses; ++c)
      for (; slot < lane.ClassEnd[static_cast<std::size_t>(c)]; ++slot) {
        const std::int32_t size = SizeOfClass(lane.Seed, c);
        // If GetMem raises, the slot stays null and FreeAll skips it.
        lane.Slots[slot] = GetMem(size);
        TouchBlock(lane.Slots[slot], size);
        Placed(lane, slot, size);
      }
  }

  void Churn(TLargeHeapLane& lane) {
    // An empty lane has no slot to draw, and ClassOf would run past the last end.
    if (lane.Count == 0) return;
    // The clock is read once per 4,096 replacements, so a thread may overrun the deadline by up to
    // one such batch.
    while (QueryPerformanceCounter() < deadlineNs_)
      for (int i = 0; i < 4096; ++i) {
        // Slots are drawn evenly, not by bytes, so most replacements hit the small classes, which
        // have the most blocks.
        const NativeInt slot = RandomFrom(lane.Seed, static_cast<std::int32_t>(lane.Count));
        void* old = lane.Slots[slot];
        // Cleared and taken off Live before the free: if the GetMem below raises, FreeAll must not
        // free the old block a second time.
        lane.Slots[slot] = nullptr;
        lane.Live -= lane.Sizes[slot];
        FreeMem(old);
        // The size is drawn anew within the slot's class, so Live drifts a little but the mix of
        // classes stays as planned.
        const std::int32_t size = SizeOfClass(lane.Seed, lane.ClassOf(slot));
        lane.Slots[slot] = GetMem(size);
        TouchBlock(lane.Slots[slot], size);
        Placed(lane, slot, size);
        ++lane.Replacements;
      }
  }

  static void FreeAll(TLargeHeapLane& lane) {
    for (NativeInt slot = 0; slot < lane.Count; ++slot) {
      void* block = lane.Slots[slot];
      if (block == nullptr) continue;
      lane.Slots[slot] = nullptr;
      lane.Live -= lane.Sizes[slot];
      FreeMem(block);
    }
  }

  TQuillbarDEVazezmark& benchmark_;
  TLargeHeapLane& lane_;
  const std::int64_t deadlineNs_;
  std::uint32_t operations_ = 0;
  std::int64_t allocatedSinceCheck_ = 0;
};

}  // namespace

TLargeHeapBenchmark::TLargeHeapBenchmark(const TBenchmarkClass& benchmarkClass)
    : TQuillbarDEVazezmark(benchmarkClass) {
  const int threads = HeapClass().GetThreadCount();
  // The workspace's lanes and the thread array in RunBenchmark have this fixed number of entries.
  if (threads < 1 || threads > MaximumLargeHeapThreads)
    throw EQuillbarError("The large heap is built by 1 to " + std::to_string(MaximumLargeHeapThreads) + " threads");
  liveBytes_ = ConfiguredLargeHeapBytes();
  plan_ = LargeHeapPlanFor(liveBytes_);
  const std::uint64_t slotBytes = static_cast<std::uint64_t>(plan_.TotalBlocks()) * TLargeHeapWorkspace::SlotBytes;
  if (const std::optional<std::string> why =
          WhyLargeHeapDoesNotFit(liveBytes_, slotBytes, AvailableAddressSpaceBytes(), AvailableMemory())) {
    // workspace_ stays null here. GetUsageBaseline allows for that, but RunBenchmark, OwnLiveBytes
    // and Replacements dereference it and must not be called on a refused benchmark.
    CanRun = false;
    SkipReason = *why;
    return;
  }
  workspace_ = new TLargeHeapWorkspace(plan_, threads);
}

TLargeHeapBenchmark::~TLargeHeapBenchmark() { delete workspace_; }

std::int32_t TLargeHeapBenchmark::GetUsageBaseline() {
  // The slots and sizes are the benchmark's own memory; counting them in the baseline, in KB,
  // keeps them out of the manager's figures.
  return StartupUsageKB + (workspace_ != nullptr ? static_cast<std::int32_t>(workspace_->Bytes() >> 10) : 0);
}

void TLargeHeapBenchmark::RunBenchmark() {
  TQuillbarDEVazezmark::RunBenchmark();
  const int count = workspace_->Threads();
  for (int t = 0; t < count; ++t) {
    TLargeHeapLane& lane = workspace_->Lane(t);
    // Seeds are not reset, only the counters.
    lane.Live = lane.Peak = lane.Replacements = 0;
  }
  // Fixed before any worker is created, so building the live set uses up part of the churn time.
  const std::int64_t deadlineNs =
      QueryPerformanceCounter() + static_cast<std::int64_t>(HeapClass().GetChurnSeconds() * PerformanceFrequency);
  TThread* threads[MaximumLargeHeapThreads] = {};
  RunWorkersToTheirEnd(threads, count, [&](int t) {
    return NewThread<TLargeHeapThread>(*this, workspace_->Lane(t), deadlineNs);
  });
}

std::optional<TOwnLiveBytes> TLargeHeapBenchmark::OwnLiveBytes() const {
  TOwnLiveBytes live;
  std::int64_t peak = 0;
  for (int t = 0; t < workspace_->Threads(); ++t) {
    live.AtEndBytes += workspace_->Lane(t).Live;
    // The threads may peak at different moments, so this sum is an upper bound: peaks of 3 and 5
    // MB count as 8 even if 8 were never live at once.
    peak += workspace_->Lane(t).Peak;
  }
  live.PeakBytes = peak;
  return live;
}

std::int64_t TLargeHeapBenchmark::Replacements() const {
  std::int64_t replacements = 0;
  for (int t = 0; t < workspace_->Threads(); ++t) replacements += workspace_->Lane(t).Replacements;
  return replacements;
}

std::string TLargeHeapBenchmarkClass::GetBenchmarkDescription() const {
  // Names the default size, even when the variable has set another for this run.
  return "Builds a live set of " + FormatSize(DefaultLargeHeapBytes) + " (" + LargeHeapVariable +
         " sets another size) on " + std::to_string(GetThreadCount()) +
         " threads, in blocks of 16 bytes to 64 MB, each size class of twice the size before holding the same "
         "share of the bytes, writes every page of every block, replaces random blocks by blocks of the same class "
         "until " +
         std::to_string(static_cast<int>(GetChurnSeconds())) +
         " s have passed since the start, then frees everything. A heap of gigabytes, where a manager's metadata, "
         "its page-level bookkeeping and its return of memory to the kernel dominate: read the peaks over the live "
         "bytes, the system time and the page faults. The address-space budget and the available memory are "
         "checked before the run, and the available memory as the heap grows; a live set that does not fit is "
         "refused with the reason, one that stops fitting ends with \"Out of memory\". Not a default "
         "benchmark, and scored only in its own groups.";
}

const TBenchmarkClass& TLargeHeapBenchmark::Class() {
  static const TBenchmarkClassOf<TLargeHeapBenchmark, TLargeHeapBenchmarkClass> descriptor;
  return descriptor;
}
