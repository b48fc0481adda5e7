// One pass over a usage log, the one piece of code that plays a log, shared by the
// replays and the long runs. What becomes of a block that the log frees (and of those
// left in the slots at the end) is the keeper's: the replays free it at once, a long
// run may keep it alive for a while.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "benchmarks/BlockTouch.h"
#include "benchmarks/replay/UsageLog.h"
#include "framework/BenchmarkClassUnit.h"
#include "framework/ManagedString.h"
#include "platform/Clock.h"
#include "platform/MemoryManager.h"

namespace UsageLogPass {

// The replays' keeper: a freed block goes back to the manager at once.
struct TFreeEveryBlock {
  // A slot received a block of this size (allocation or resize).
  void Placed(NativeInt /*slot*/, std::int32_t /*size*/) {}
  // The block of a slot is let go.
  void Release(NativeInt /*slot*/, void* block) { FreeMem(block); }
};

template <class TKeeper>
void ReleaseSlots(void** slots, NativeInt n, TKeeper& keeper) {
  for (NativeInt i = 0; i < n; ++i) {
    void* block = slots[i];
    if (block == nullptr) continue;
    slots[i] = nullptr;
    keeper.Release(i, block);
  }
}

// Plays every record of the log with the slot table, sampling the benchmark's usage
// every 1024 records (and yielding every 8192 in a worker thread), then lets go of
// what the slots still hold. The slots are let go also when a record fails.
template <bool YieldEvery8192, class TKeeper = TFreeEveryBlock>
void PlayPass(const TString& log, void** slots, TQuillbarDEVazezmark& benchmark, TKeeper&& keeper = TKeeper{}) {
  const NativeInt n = log.Length() / UsageLogRecordSize;
  // Read in place through a local pointer, which the calls cannot change, so that the
  // loop keeps its place in the log in a register.
  const char* record = log.Data();
  try {
    for (NativeInt k = 0; k < n; ++k, record += UsageLogRecordSize) {
      // Field by field, so that each lands in a register of its own.
      const auto field = [record](std::size_t offset) {
        std::int32_t value;
        std::memcpy(&value, record + offset, sizeof value);
        return value;
      };
      const std::int32_t oldIndex = field(offsetof(TUsageLogRecord, OldIndex));
      const std::int32_t newIndex = field(offsetof(TUsageLogRecord, NewIndex));
      if (newIndex < 0) {
        void*& slot = slots[oldIndex];
        void* block = slot;
        slot = nullptr;
        if (block != nullptr) keeper.Release(oldIndex, block);
      } else {
        const std::int32_t size = field(offsetof(TUsageLogRecord, Size));
        void*& slot = slots[newIndex];
        if (newIndex == oldIndex)
          ReallocMem(slot, size);
        else
          slot = GetMem(size);
        keeper.Placed(newIndex, size);
        TouchBlock(slot, size);
      }
      if ((k & 1023) == 0) [[unlikely]] benchmark.UpdatePeakUsage();
      if constexpr (YieldEvery8192)
        if ((k & 8191) == 0) Sleep(0);
    }
  } catch (...) {
    ReleaseSlots(slots, n, keeper);
    throw;
  }
  ReleaseSlots(slots, n, keeper);
}

}  // namespace UsageLogPass
