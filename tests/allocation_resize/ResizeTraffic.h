// A recording entry-point table for benchmarks that make millions of calls: it
// counts every call, records only the first ones, follows the blocks handed out
// among those so that a test can look inside them before they are resized or freed,
// and can refuse every request after a given number of calls.
#pragma once
#include <cstddef>
#include <limits>
#include <unordered_map>
#include <vector>

#include "tests/support/RecordingMemoryManager.h"

class TResizeTraffic : public TRecordingMemoryManager {
 public:
  static constexpr std::size_t Unlimited = std::numeric_limits<std::size_t>::max();

  // followedCalls: how many calls are recorded and have their blocks followed.
  // failAfter: every allocate and resize after this many calls returns null.
  explicit TResizeTraffic(std::size_t followedCalls, std::size_t failAfter = Unlimited);

  std::size_t Allocations = 0;
  std::size_t Resizes = 0;
  std::size_t Frees = 0;
  std::size_t FollowedResizes = 0;  // resizes of followed blocks
  std::size_t Inspections = 0;      // calls of Inspect
  std::vector<void*> FreedBlocks;   // every freed block, in order
  TMMCall Last{};                   // the latest allocate or resize

  // Followed blocks not freed yet.
  std::size_t LiveFollowedBlocks() const { return followed_.size(); }

  void* DoAllocate(NativeUInt size) override;
  int DoFree(void* p) override;
  void* DoResize(void* p, NativeUInt size) override;

 protected:
  // A followed block, just handed out.
  virtual void Allocated(unsigned char* block, NativeUInt size) {}
  // A followed block of this size, about to be resized or freed.
  virtual void Inspect(const unsigned char* block, NativeUInt size) {}

 private:
  // Counts one call; false when it is to be refused.
  bool Admit();
  bool Following() const { return calls_ <= followedCalls_; }

  std::size_t followedCalls_;
  std::size_t failAfter_;
  std::size_t calls_ = 0;
  std::unordered_map<void*, NativeUInt> followed_;
};
