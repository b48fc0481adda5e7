// An entry-point table for the spread benchmarks, which make up to a hundred million
// calls: it counts the allocations and frees and tallies the requested sizes, logs
// only the first calls, lets a test look into chosen blocks when they are handed
// out and before they are freed, refuses one chosen allocation, and can follow the
// live blocks.
#pragma once
#include <cstddef>
#include <map>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "tests/support/RecordingMemoryManager.h"

class TSpreadTraffic : public TRecordingMemoryManager {
 public:
  // loggedCalls: how many of the first calls Log keeps. refusedAllocation: the 1-based number
  // of the allocation that gets null, 0 for none. followLive: whether the live blocks
  // are kept, so that frees of blocks not live are counted and not passed on.
  explicit TSpreadTraffic(std::size_t loggedCalls = 0, std::size_t refusedAllocation = 0, bool followLive = false);

  std::vector<TMMCall> Log;
  std::size_t Allocations = 0;  // refused ones included
  std::size_t Frees = 0;
  std::size_t StrayFrees = 0;   // frees of blocks that were not live (followLive only)
  std::size_t LiveBlocks() const { return live_.size(); }
  // Allocations per requested size.
  std::map<NativeUInt, std::size_t> SizeTally() const;

  // While on, every freed block is appended to FreeLog.
  bool LoggingFrees = false;
  std::vector<void*> FreeLog;

  void* DoAllocate(NativeUInt size) override;
  int DoFree(void* p) override;

 protected:
  // Whether the allocation with this 0-based number is looked into.
  virtual bool Inspects(std::size_t ordinal) const { return false; }
  // An inspected block, just handed out.
  virtual void Allocated(unsigned char* block, NativeUInt size, std::size_t ordinal) {}
  // An inspected block, about to be freed.
  virtual void Freeing(const unsigned char* block, NativeUInt size, std::size_t ordinal) {}
  // The block handed out for an allocation, and the return of a block at its free.
  virtual void* Serve(NativeUInt size, std::size_t ordinal) { return TRecordingMemoryManager::DoAllocate(size); }
  virtual void Release(void* p) { TRecordingMemoryManager::DoFree(p); }

 private:
  struct TInspected {
    NativeUInt Size;
    std::size_t Ordinal;
  };
  static constexpr NativeUInt TalliedDirectly = NativeUInt{1} << 18;

  const std::size_t loggedCalls_;
  const std::size_t refusedAllocation_;
  const bool followLive_;
  std::vector<std::size_t> smallSizes_;          // tally of sizes below TalliedDirectly
  std::map<NativeUInt, std::size_t> largeSizes_;  // and of the others
  std::unordered_set<void*> live_;
  std::unordered_map<void*, TInspected> inspected_;
};
