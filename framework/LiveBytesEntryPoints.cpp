#include "framework/LiveBytesEntryPoints.h"

#include <algorithm>
#include <mutex>
#include <unordered_map>

#include "platform/MemoryManager.h"

namespace {

// The bookkeeping allocates from the C heap, never through the table, so that it adds
// no call to the traffic it follows; one lock keeps the total exact across threads.
TMemoryManagerEntryPoints wrapped{};
std::mutex lock;
std::unordered_map<void*, std::size_t>* sizes = nullptr;
std::int64_t live = 0;
std::int64_t peak = 0;

void Grow(std::int64_t bytes) {
  live += bytes;
  peak = std::max(peak, live);
}

void* Allocate(std::size_t size) {
  void* p = wrapped.Allocate(size);
  if (p == nullptr) return p;
  std::lock_guard<std::mutex> hold(lock);
  (*sizes)[p] = size;
  Grow(static_cast<std::int64_t>(size));
  return p;
}

void* AllocateZeroed(std::size_t count, std::size_t size) {
  void* p = wrapped.AllocateZeroed(count, size);
  if (p == nullptr) return p;
  std::lock_guard<std::mutex> hold(lock);
  (*sizes)[p] = count * size;
  Grow(static_cast<std::int64_t>(count * size));
  return p;
}

// Takes the block's size out of the books; 0 for a block handed out before the span.
std::size_t Forget(void* p) {
  const auto it = sizes->find(p);
  if (it == sizes->end()) return 0;
  const std::size_t size = it->second;
  sizes->erase(it);
  return size;
}

void Free(void* p) {
  {
    std::lock_guard<std::mutex> hold(lock);
    if (p != nullptr) Grow(-static_cast<std::int64_t>(Forget(p)));
  }
  wrapped.Free(p);
}

void* Resize(void* p, std::size_t size) {
  void* q = wrapped.Resize(p, size);
  std::lock_guard<std::mutex> hold(lock);
  // A failed resize leaves the old block as it was, but a resize to 0 may free it.
  if (q == nullptr) {
    if (size == 0 && p != nullptr) Grow(-static_cast<std::int64_t>(Forget(p)));
    return q;
  }
  const std::size_t old = p != nullptr ? Forget(p) : 0;
  (*sizes)[q] = size;
  Grow(static_cast<std::int64_t>(size) - static_cast<std::int64_t>(old));
  return q;
}

}  // namespace

TLiveBytesCounter::~TLiveBytesCounter() {
  if (sizes != nullptr) End();
}

void TLiveBytesCounter::Begin() {
  sizes = new std::unordered_map<void*, std::size_t>();
  live = peak = 0;
  wrapped = MemoryManager;
  MemoryManager = {&Allocate, &Free, &Resize, &AllocateZeroed};
}

std::int64_t TLiveBytesCounter::Live() const {
  std::lock_guard<std::mutex> hold(lock);
  return live;
}

TLiveBytes TLiveBytesCounter::End(std::int64_t liveAtStart) {
  MemoryManager = wrapped;
  delete sizes;
  sizes = nullptr;
  return {peak, live - liveAtStart};
}
