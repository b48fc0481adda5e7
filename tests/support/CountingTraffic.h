// An entry-point table for runs that make millions of calls: it
// counts every call by kind and by thread, logs only the first calls, follows the
// live blocks, refuses the requests that a test picks, and lets a test hand out
// blocks of its own.
#pragma once
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <unordered_set>
#include <vector>

#include "tests/support/RecordingMemoryManager.h"

class TCountingTraffic : public TRecordingMemoryManager {
 public:
  struct TRequest {
    TMMCallKind Kind;
    NativeUInt Size;           // 0 for a free
    void* In;                  // block passed in (free, resize)
    std::size_t KindOrdinal;   // calls of this kind before it, on any thread
    std::size_t ThreadOrdinal; // calls of any kind before it, on its thread
    bool MainThread;           // made by the thread that created the table
  };
  struct TLoggedCall {
    TMMCall Call;
    bool MainThread;
  };
  struct TThreadTraffic {
    bool MainThread = false;
    std::array<std::size_t, 4> Calls{};  // by TMMCallKind
    std::size_t Of(TMMCallKind kind) const { return Calls[static_cast<int>(kind)]; }
  };

  // loggedCalls: how many calls are logged; followLive: whether live blocks are kept.
  explicit TCountingTraffic(std::size_t loggedCalls = 0, bool followLive = true);

  std::size_t Made(TMMCallKind kind) const { return made_[static_cast<int>(kind)].load(); }
  std::size_t TotalCalls() const;
  std::vector<TLoggedCall> Log() const;
  std::size_t LiveBlocks() const;
  // Frees and resizes of blocks that were not live: a double or stray free, which is
  // counted and not passed on.
  std::size_t StrayBlocks() const;
  // Every thread that called, in the order of its first call.
  std::vector<TThreadTraffic> Threads() const;

  // Picks the requests (allocate, resize, zero-filled) that get null.
  std::function<bool(const TRequest&)> Refuse;

  void* DoAllocate(NativeUInt size) override;
  int DoFree(void* p) override;
  void* DoResize(void* p, NativeUInt size) override;
  void* DoAllocateZeroed(NativeUInt size) override;

 protected:
  // Run at the start and at the end of every call, on the calling thread.
  virtual void BeforeCall(const TRequest&) {}
  virtual void AfterCall(const TRequest&, void* /*out*/) {}
  // A block of at least the requested size to hand out instead of the heap's, or null.
  virtual void* Substitute(const TRequest&) { return nullptr; }
  // The size of p when Substitute handed it out, else 0.
  virtual std::size_t SubstituteSize(const void*) const { return 0; }
  // Takes back a block that Substitute handed out.
  virtual void GiveBack(void*) {}

 private:
  TRequest Begin(TMMCallKind kind, NativeUInt size, void* in);
  void* Serve(const TRequest& request);
  // Logs the call and follows its blocks; false for a block in that was not live.
  bool Note(const TRequest& request, void* out);
  // Note, then AfterCall.
  void* End(const TRequest& request, void* out);
  void Release(void* p);

  const std::size_t loggedCalls_;
  const bool followLive_;
  const std::thread::id mainThread_;
  std::array<std::atomic<std::size_t>, 4> made_{};
  mutable std::mutex mutex_;
  std::vector<TLoggedCall> log_;
  std::unordered_set<void*> live_;
  std::size_t stray_ = 0;
  const std::uint64_t identity_;
  std::deque<TThreadTraffic> threads_;
};
