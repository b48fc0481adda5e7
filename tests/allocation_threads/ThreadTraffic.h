// An entry-point table for the thread benchmarks, whose calls come from many short-
// lived threads: it counts every call per thread with the allocations and resizes
// by size, counts the blocks not yet given back, optionally follows the live blocks
// to catch stray frees, refuses the requests a test picks and runs a test's hooks
// around every call.
#pragma once
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <unordered_set>
#include <vector>

#include "tests/support/RecordingMemoryManager.h"

class TThreadTraffic : public TRecordingMemoryManager {
 public:
  struct TRequest {
    TMMCallKind Kind;
    NativeUInt Size;            // 0 for a free
    void* In;                   // block passed in (free, resize)
    bool MainThread;            // made by the thread that created the table
    std::size_t ThreadOrdinal;  // calls of any kind before it on its thread
  };
  struct TThreadCalls {
    bool MainThread = false;
    std::map<NativeUInt, std::size_t> AllocationsBySize;
    std::map<NativeUInt, std::size_t> ResizesBySize;
    std::size_t Allocations = 0, Frees = 0, Resizes = 0, Zeroed = 0;
  };

  // followLive: keep the set of live blocks (a lock per call). The log of the
  // recording table stays off unless a test turns it on.
  explicit TThreadTraffic(bool followLive = true);

  // Picks the requests that fail: an allocation or resize gets null; a free is
  // refused (the block is taken back all the same, so a second free shows as stray).
  std::function<bool(const TRequest&)> Refuse;
  // Runs at the start of every call, on the calling thread.
  std::function<void(const TRequest&)> Before;
  // Runs after an allocation or a resize has handed out a block (null when refused).
  std::function<void(const TRequest&, void* out)> After;

  // Every thread that called, in the order of its first call; read once they ended.
  std::vector<TThreadCalls> Threads() const;
  // Blocks handed out and not given back yet.
  std::int64_t Outstanding() const { return outstanding_.load(std::memory_order_acquire); }
  // Frees of blocks that were not live (followLive only); they are not passed on.
  std::size_t StrayFrees() const;
  // Waits until every block has been given back (threads that free themselves end
  // after their benchmark); false when the time ran out first.
  bool WaitUntilAllReturned(std::chrono::milliseconds timeout = std::chrono::seconds(60)) const;

  void* DoAllocate(NativeUInt size) override;
  int DoFree(void* p) override;
  void* DoResize(void* p, NativeUInt size) override;
  void* DoAllocateZeroed(NativeUInt size) override;

 private:
  TRequest Begin(TMMCallKind kind, NativeUInt size, void* in);
  void* End(const TRequest& request, void* out);
  // Counts a handed-out block in and the block given back out; false for a block
  // given back that was not live.
  bool Follow(void* in, void* out);

  const bool followLive_;
  const std::thread::id mainThread_;
  const std::uint64_t identity_;
  std::atomic<std::int64_t> outstanding_{0};
  mutable std::mutex mutex_;
  std::deque<TThreadCalls> threads_;
  std::unordered_set<void*> live_;
  std::size_t stray_ = 0;
};

// How many calls of a kind all threads made together.
std::size_t TotalOf(const std::vector<TThreadTraffic::TThreadCalls>& threads,
                    std::size_t TThreadTraffic::TThreadCalls::*count);
