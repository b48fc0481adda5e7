// Entry-point tables that inject the faults the validations exist to catch. Each
// records its calls like the recording table it derives from.
#pragma once
#include <atomic>
#include <map>
#include <mutex>
#include <set>

#include "tests/support/RecordingMemoryManager.h"

// Every second allocation hands out the block of the one before again, while that
// block is live and large enough.
class TOverlappingMemoryManager : public TRecordingMemoryManager {
 public:
  void* DoAllocate(NativeUInt size) override;
  int DoFree(void* p) override;

 private:
  std::mutex mutex_;
  std::map<void*, int> owners_;  // live blocks and how often each was handed out
  void* last_ = nullptr;
  bool repeatNext_ = false;
};

// Zero-filled allocation leaves one byte in the middle set.
class TDirtyZeroFillMemoryManager : public TRecordingMemoryManager {
 public:
  void* DoAllocateZeroed(NativeUInt size) override;
};

// A resize moves the block and loses its content (the new block is filled with 0x5A).
class TForgetfulResizeMemoryManager : public TRecordingMemoryManager {
 public:
  void* DoResize(void* p, NativeUInt size) override;
};

// A resize to a size that is not a multiple of 4 (a string's block, never an array of
// 32-bit numbers) overwrites the byte at offset 8, a string's first character.
class TStringCorruptingMemoryManager : public TRecordingMemoryManager {
 public:
  void* DoResize(void* p, NativeUInt size) override;
};

// Blocks aligned to 8 but never to 16.
class TMisalignedMemoryManager : public TRecordingMemoryManager {
 public:
  void* DoAllocate(NativeUInt size) override;
  int DoFree(void* p) override;
  void* DoResize(void* p, NativeUInt size) override;
  void* DoAllocateZeroed(NativeUInt size) override;
};

// A free of a block that is not live is ignored (result 0) or refused (result 1).
class TDoubleFreeMemoryManager : public TRecordingMemoryManager {
 public:
  explicit TDoubleFreeMemoryManager(bool refuse) : refuse_(refuse) {}
  void* DoAllocate(NativeUInt size) override;
  int DoFree(void* p) override;
  void* DoResize(void* p, NativeUInt size) override;
  void* DoAllocateZeroed(NativeUInt size) override;

 private:
  void Track(void* p);
  bool refuse_;
  std::mutex mutex_;
  std::set<void*> live_;
};

// After `limit` successful allocations every allocation returns null; counts the
// freed blocks that hold "A" at offset 4.
class TExhaustingMemoryManager : public TRecordingMemoryManager {
 public:
  explicit TExhaustingMemoryManager(std::size_t limit) : limit_(limit) {}
  void* DoAllocate(NativeUInt size) override;
  int DoFree(void* p) override;
  std::size_t FreedMarkedBlocks() const { return marked_; }

 private:
  std::size_t limit_;
  std::size_t served_ = 0;
  std::size_t marked_ = 0;
};

// After `limit` successful allocations the allocation raises an error that is not
// the out-of-memory error.
class TFailingMemoryManager : public TRecordingMemoryManager {
 public:
  explicit TFailingMemoryManager(std::size_t limit) : limit_(limit) {}
  void* DoAllocate(NativeUInt size) override;

 private:
  std::size_t limit_;
  std::size_t served_ = 0;
};
