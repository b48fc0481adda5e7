/*
 * Each class here takes the C library's heap and breaks one promise of an allocator, leaving the
 * rest of its behaviour intact. Wrong results come from bookkeeping around malloc, or from bytes
 * changed before a block is handed over. The overlapping and double-free tables keep their records
 * under a mutex; the exhausting and failing ones use plain counters.
 */
#include "tests/validation/FaultyMemoryManagers.h"

#include <malloc.h>

#include <cstdlib>
#include <cstring>
#include <stdexcept>

// ---- overlapping blocks ----

void* TOverlappingMemoryManager::DoAllocate(NativeUInt size) {
  std::lock_guard<std::mutex> lock(mutex_);
  // A free leaves last_ as it was, so the owners_ lookup must come before malloc_usable_size,
  // which may only be asked about a live block.
  const bool repeat = repeatNext_ && last_ != nullptr && owners_.count(last_) && malloc_usable_size(last_) >= size;
  repeatNext_ = !repeatNext_;
  if (!repeat) {
    last_ = std::malloc(size);
    if (last_ == nullptr) return nullptr;
  }
  ++owners_[last_];
  return last_;
}

int TOverlappingMemoryManager::DoFree(void* p) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto owner = owners_.find(p);
  // A block handed out twice has count 2: the first free lowers it to 1 and keeps the block, the
  // second releases it.
  if (owner != owners_.end() && --owner->second > 0) return 0;
  if (owner != owners_.end()) owners_.erase(owner);
  std::free(p);
  return 0;
}

// ---- zero fill, lost and corrupted content ----

void* TDirtyZeroFillMemoryManager::DoAllocateZeroed(NativeUInt size) {
  auto* p = static_cast<char*>(std::calloc(1, size));
  if (p != nullptr) p[size / 2] = 1;
  return p;
}

void* TForgetfulResizeMemoryManager::DoResize(void* p, NativeUInt size) {
  // Allocating before the free guarantees a different address, and a failed request leaves the old
  // block intact.
  void* fresh = std::malloc(size);
  if (fresh == nullptr) return nullptr;
  std::memset(fresh, 0x5A, size);
  std::free(p);
  return fresh;
}

void* TStringCorruptingMemoryManager::DoResize(void* p, NativeUInt size) {
  auto* q = static_cast<char*>(std::realloc(p, size));
  // Size 10 is hit, size 12 is not; above 8, offset 8 lies inside the block.
  if (q != nullptr && size % 4 != 0 && size > 8) q[8] = '#';
  return q;
}

// ---- misaligned blocks ----

void* TMisalignedMemoryManager::DoAllocate(NativeUInt size) {
  // For size 20 this requests 32 bytes, leaving 24 after the shift.
  auto* raw = static_cast<char*>(std::aligned_alloc(16, (size + 8 + 15) / 16 * 16));
  return raw == nullptr ? nullptr : raw + 8;
}

int TMisalignedMemoryManager::DoFree(void* p) {
  std::free(static_cast<char*>(p) - 8);
  return 0;
}

void* TMisalignedMemoryManager::DoResize(void* p, NativeUInt size) {
  void* fresh = DoAllocate(size);
  if (fresh == nullptr) return nullptr;
  // The usable size counts from the raw start, so the 8 skipped bytes come off.
  const std::size_t old = malloc_usable_size(static_cast<char*>(p) - 8) - 8;
  std::memcpy(fresh, p, old < size ? old : size);
  DoFree(p);
  return fresh;
}

void* TMisalignedMemoryManager::DoAllocateZeroed(NativeUInt size) {
  void* p = DoAllocate(size);
  if (p != nullptr) std::memset(p, 0, size);
  return p;
}

// ---- double frees ----

void TDoubleFreeMemoryManager::Track(void* p) {
  if (p == nullptr) return;
  std::lock_guard<std::mutex> lock(mutex_);
  live_.insert(p);
}

void* TDoubleFreeMemoryManager::DoAllocate(NativeUInt size) {
  void* p = std::malloc(size);
  Track(p);
  return p;
}

void* TDoubleFreeMemoryManager::DoAllocateZeroed(NativeUInt size) {
  void* p = std::calloc(1, size);
  Track(p);
  return p;
}

void* TDoubleFreeMemoryManager::DoResize(void* p, NativeUInt size) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Erased before realloc, since another thread may receive and track the released address at
    // once.
    live_.erase(p);
  }
  void* q = std::realloc(p, size);
  Track(q);
  return q;
}

int TDoubleFreeMemoryManager::DoFree(void* p) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Erasing both tests and claims the block, so of two racing frees one reaches the heap.
    if (live_.erase(p) == 0) return refuse_ ? 1 : 0;
  }
  std::free(p);
  return 0;
}

// ---- exhaustion ----

void* TExhaustingMemoryManager::DoAllocate(NativeUInt size) {
  // Frees give nothing back: with limit 2 the third request fails regardless.
  if (served_ == limit_) return nullptr;
  ++served_;
  return std::malloc(size);
}

int TExhaustingMemoryManager::DoFree(void* p) {
  // The size check keeps offset 4 inside the block.
  if (malloc_usable_size(p) >= 5 && static_cast<char*>(p)[4] == 'A') ++marked_;
  std::free(p);
  return 0;
}

void* TFailingMemoryManager::DoAllocate(NativeUInt size) {
  if (served_ == limit_) throw std::runtime_error("allocation failed with another error");
  ++served_;
  return std::malloc(size);
}
