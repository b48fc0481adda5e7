/*
 * Each entry point takes a request through the same path: Begin counts it on the calling thread,
 * Refuse may fail it, and Follow keeps the block balance around the call to the recording base
 * class. Allocations and resizes finish in End, frees do not. Per-thread counters are updated
 * without a lock, while the mutex guards the list of threads, the live set and the stray count.
 */
#include "tests/allocation_threads/ThreadTraffic.h"

#include <cstdlib>

namespace {

// Starts at 1 because a thread's ThreadTable starts at 0, so a thread's first call always
// registers it. A number, unlike an address, is not reused by a later table.
std::atomic<std::uint64_t> NextIdentity{1};

// The calling thread's counters in the table that it last called.
thread_local std::uint64_t ThreadTable = 0;
// Stays valid as other threads register, since appending to a deque does not move its elements.
thread_local TThreadTraffic::TThreadCalls* ThreadSlot = nullptr;

}  // namespace

TThreadTraffic::TThreadTraffic(bool followLive)
    : followLive_(followLive), mainThread_(std::this_thread::get_id()), identity_(NextIdentity.fetch_add(1)) {
  SetRecording(false);
}

std::vector<TThreadTraffic::TThreadCalls> TThreadTraffic::Threads() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return {threads_.begin(), threads_.end()};
}

std::size_t TThreadTraffic::StrayFrees() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return stray_;
}

bool TThreadTraffic::WaitUntilAllReturned(std::chrono::milliseconds timeout) const {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  // The acquire load in Outstanding pairs with the release in Follow.
  while (Outstanding() != 0) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

TThreadTraffic::TRequest TThreadTraffic::Begin(TMMCallKind kind, NativeUInt size, void* in) {
  if (ThreadTable != identity_) {
    std::lock_guard<std::mutex> lock(mutex_);
    threads_.emplace_back();
    threads_.back().MainThread = std::this_thread::get_id() == mainThread_;
    ThreadSlot = &threads_.back();
    ThreadTable = identity_;
  }
  TThreadCalls& calls = *ThreadSlot;
  // The sum is taken before this call is counted, so a thread's first request has ordinal 0.
  const TRequest request{kind, size, in, calls.MainThread,
                         calls.Allocations + calls.Frees + calls.Resizes + calls.Zeroed};
  switch (kind) {
    case TMMCallKind::Allocate:
      ++calls.Allocations;
      ++calls.AllocationsBySize[size];
      break;
    case TMMCallKind::Free: ++calls.Frees; break;
    case TMMCallKind::Resize:
      ++calls.Resizes;
      ++calls.ResizesBySize[size];
      break;
    case TMMCallKind::AllocateZeroed: ++calls.Zeroed; break;
  }
  // The registration lock has been released by now, so a hook may call Threads().
  if (Before) Before(request);
  return request;
}

// The balance changes by +1 for a block handed out, -1 for one given back and 0 for two nulls.
// Without followLive the result is always true.
bool TThreadTraffic::Follow(void* in, void* out) {
  if (followLive_) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (in != nullptr && live_.erase(in) == 0) {
      ++stray_;
      return false;
    }
    if (out != nullptr) live_.insert(out);
  }
  // Given back last, so that a reader who sees nothing outstanding sees every count.
  outstanding_.fetch_add((out != nullptr) - (in != nullptr), std::memory_order_release);
  return true;
}

void* TThreadTraffic::End(const TRequest& request, void* out) {
  if (After) After(request, out);
  return out;
}

void* TThreadTraffic::DoAllocate(NativeUInt size) {
  const TRequest request = Begin(TMMCallKind::Allocate, size, nullptr);
  if (Refuse && Refuse(request)) return End(request, nullptr);
  void* out = TRecordingMemoryManager::DoAllocate(size);
  Follow(nullptr, out);
  return End(request, out);
}

// The block leaves the live set before the heap gets it; otherwise another thread could be handed
// the same address while it still counted as live.
int TThreadTraffic::DoFree(void* p) {
  const TRequest request = Begin(TMMCallKind::Free, 0, p);
  const bool refused = Refuse && Refuse(request);
  // A stray block is counted, not handed to the heap a second time.
  if (Follow(p, nullptr)) TRecordingMemoryManager::DoFree(p);
  return refused ? 1 : 0;
}

void* TThreadTraffic::DoResize(void* p, NativeUInt size) {
  const TRequest request = Begin(TMMCallKind::Resize, size, p);
  // A refused resize returns before Follow, so the caller's block stays live and counted.
  if (Refuse && Refuse(request)) return End(request, nullptr);
  // Given back first: once resized, the old address may be handed out again at once.
  if (!Follow(p, nullptr)) return End(request, nullptr);
  void* out = TRecordingMemoryManager::DoResize(p, size);
  Follow(nullptr, out != nullptr ? out : p);  // a failed resize keeps its block
  return End(request, out);
}

void* TThreadTraffic::DoAllocateZeroed(NativeUInt size) {
  const TRequest request = Begin(TMMCallKind::AllocateZeroed, size, nullptr);
  if (Refuse && Refuse(request)) return End(request, nullptr);
  void* out = TRecordingMemoryManager::DoAllocateZeroed(size);
  Follow(nullptr, out);
  return End(request, out);
}

// The member pointer picks the counter, for example Frees: threads with 3 and 4 give 7, no threads
// give 0.
std::size_t TotalOf(const std::vector<TThreadTraffic::TThreadCalls>& threads,
                    std::size_t TThreadTraffic::TThreadCalls::*count) {
  std::size_t total = 0;
  for (const auto& thread : threads) total += thread.*count;
  return total;
}
