// The one counting entry-point table of the tests, for runs that make millions of
// calls from any number of threads: it counts every call by kind and by thread (with
// the requested sizes, when asked), logs only the first calls, follows the live
// blocks with their size and owner to catch stray frees, counts the blocks not given
// back, refuses the requests and frees that a test picks, runs a test's hooks around
// every call and lets a test hand out blocks of its own.
// Its own bookkeeping goes straight to the C heap, never through the table, so it
// counts exactly the calls that pass through.
#pragma once
#include <array>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <limits>
#include <map>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

#include "tests/support/RecordingMemoryManager.h"

class TCountingTraffic : public TRecordingMemoryManager {
 public:
  struct TRequest {
    TMMCallKind Kind;
    NativeUInt Size;                // 0 for a free
    void* In;                       // block passed in (free, resize)
    std::size_t KindOrdinal;        // calls of this kind before it, on any thread
    std::size_t ThreadOrdinal;      // calls of any kind before it, on its thread
    std::size_t ThreadKindOrdinal;  // calls of this kind before it, on its thread
    bool MainThread;                // made by the thread that created the table
    int Thread;                     // its thread's place in Threads()
  };
  struct TLoggedCall {
    TMMCall Call;
    bool MainThread;
    int Thread;  // the place in Threads() of the thread that made it
    int Owner;   // of the thread that got the block passed in (free, resize), else Thread
  };
  // Requested sizes and how often each was asked for.
  class TSizeTally {
   public:
    void Add(NativeUInt size);
    std::map<NativeUInt, std::size_t> BySize() const;
    void AddTo(std::map<NativeUInt, std::size_t>& tally) const;

   private:
    static constexpr NativeUInt Direct = NativeUInt{1} << 18;  // smaller sizes are counted without a search
    std::vector<std::size_t> small_;
    std::map<NativeUInt, std::size_t> large_;
  };
  struct TThreadTraffic {
    bool MainThread = false;
    std::array<std::size_t, 4> Calls{};  // by TMMCallKind
    TSizeTally Allocations, Resizes;     // with TallySizes only
    std::size_t Of(TMMCallKind kind) const { return Calls[static_cast<int>(kind)]; }
    std::map<NativeUInt, std::size_t> AllocationsBySize() const { return Allocations.BySize(); }
    std::map<NativeUInt, std::size_t> ResizesBySize() const { return Resizes.BySize(); }
  };
  // A live block: the request that handed it out.
  struct TBlock {
    NativeUInt Size;
    int Thread;                     // place in Threads() of the thread that got it
    std::size_t KindOrdinal;        // of its request
    std::size_t ThreadKindOrdinal;  // of its request
    std::size_t Origin;             // ThreadOrdinal of the allocation it began as, kept through resizes
  };
  struct TOptions {
    std::size_t LoggedCalls = 0;  // how many calls Log keeps
    bool FollowLive = true;       // keep the live blocks (a lock per call)
    // Follow only the blocks that a thread's first FollowFirst calls begin (through
    // their resizes); a block not followed is not taken for a stray one.
    std::size_t FollowFirst = std::numeric_limits<std::size_t>::max();
    // A block passed in that is not followed is a stray one, counted and not passed
    // on; off, it goes to the heap (blocks from before the table).
    bool CatchStrays = true;
    bool TallySizes = false;      // tally the sizes of allocations and resizes per thread
    bool OneCallAtATime = false;  // calls of all threads, hooks included, one after another
    bool StrayFreeFails = false;  // a stray free reports a failure (FollowLive)
  };

  explicit TCountingTraffic(const TOptions& options);
  // loggedCalls: how many calls are logged; followLive: whether live blocks are kept.
  explicit TCountingTraffic(std::size_t loggedCalls = 0, bool followLive = true);

  std::size_t Made(TMMCallKind kind) const { return made_[static_cast<int>(kind)].load(); }
  std::size_t TotalCalls() const;
  std::vector<TLoggedCall> Log() const;
  // The logged calls alone.
  std::vector<TMMCall> LoggedCalls() const;
  std::size_t LiveBlocks() const;
  // Live blocks that pass a test.
  std::size_t LiveBlocksWhere(const std::function<bool(const TBlock&)>& test) const;
  // Frees and resizes of blocks that were not live (FollowLive, CatchStrays): a double or
  // stray free, which is counted and not passed on.
  std::size_t StrayBlocks() const;
  // Blocks handed out and not given back yet, followed or not.
  std::int64_t Outstanding() const { return outstanding_.load(std::memory_order_acquire); }
  // Every thread that called, in the order of its first call; the creator comes first.
  std::vector<TThreadTraffic> Threads() const;
  // The calling thread's place in Threads(); one that has not called yet takes the
  // next place.
  int CallingThread() const;
  // Allocation sizes of all threads together (TallySizes only).
  std::map<NativeUInt, std::size_t> AllocationsBySize() const;

  // Waits until the condition holds and no call is under way any more, so that the
  // table may go; false when the time ran out first.
  bool WaitUntil(const std::function<bool()>& condition,
                 std::chrono::milliseconds timeout = std::chrono::seconds(60)) const;
  // Waits until every block has been given back (threads that free themselves end
  // after their benchmark).
  bool WaitUntilAllReturned(std::chrono::milliseconds timeout = std::chrono::seconds(60)) const;

  // Picks the requests (allocate, resize, zero-filled) that get null; a resize is
  // picked after Releasing has seen its block.
  std::function<bool(const TRequest&)> Refuse;
  // Picks the frees that report a failure; the block is taken back all the same.
  std::function<bool(const TRequest&)> RefuseFree;
  // Run at the start of every call, and at its end with the block handed out (null
  // for a free or a refusal), on the calling thread.
  std::function<void(const TRequest&)> Before;
  std::function<void(const TRequest&, void* out)> After;

  void* DoAllocate(NativeUInt size) override;
  int DoFree(void* p) override;
  void* DoResize(void* p, NativeUInt size) override;
  void* DoAllocateZeroed(NativeUInt size) override;

 protected:
  // Run at the start and at the end of every call, on the calling thread.
  virtual void BeforeCall(const TRequest&) {}
  virtual void AfterCall(const TRequest&, void* /*out*/) {}
  // A live block about to be freed or resized, before the heap gets it (FollowLive).
  virtual void Releasing(const TRequest&, const TBlock&) {}
  // A block of at least the requested size to hand out instead of the heap's, or null.
  virtual void* Substitute(const TRequest&) { return nullptr; }
  // The size of p when Substitute handed it out, else 0.
  virtual std::size_t SubstituteSize(const void*) const { return 0; }
  // Takes back a block that Substitute handed out.
  virtual void GiveBack(void*) {}
  // Gives every block still live back, for a table whose run leaves blocks on purpose.
  void FreeLiveBlocks();

 private:
  TRequest Begin(TMMCallKind kind, NativeUInt size, void* in);
  // The substitute's block or the heap's; a resize's old block, of oldSize bytes when
  // known, goes back.
  void* Serve(const TRequest& request, std::size_t oldSize);
  std::unique_lock<std::mutex> OneCall();
  void Release(void* p);
  using TLiveBlocks = std::unordered_map<void*, TBlock>;
  // Takes the block passed in out of the live blocks, into taken (empty when not
  // following), and logs a free (log); then runs Releasing. False for a block that
  // was not live.
  bool TakeBack(const TRequest& request, bool log, TLiveBlocks::node_type& taken);
  // Logs the call and follows the block handed out. kept: a resize's block, taken
  // back before, whose entry moves to the new block; a refused or failed resize
  // keeps it.
  void HandOut(const TRequest& request, void* out, TLiveBlocks::node_type* kept);
  void LogLocked(const TRequest& request, void* out, int owner);
  // Under the lock.
  TThreadTraffic& ThreadSlotLocked() const;
  // The hooks at the end of a call.
  void* End(const TRequest& request, void* out);

  const std::size_t loggedCalls_;
  const bool followLive_;
  const std::size_t followFirst_;
  const bool catchStrays_;
  const bool tallySizes_;
  const bool oneCallAtATime_;
  const bool strayFreeFails_;
  const std::thread::id mainThread_;
  const std::uint64_t identity_;
  std::array<std::atomic<std::size_t>, 4> made_{};
  std::atomic<std::int64_t> outstanding_{0};
  std::atomic<int> underWay_{0};  // calls that have not left the table yet
  std::atomic<bool> logging_;
  std::mutex oneCall_;
  mutable std::mutex mutex_;
  std::vector<TLoggedCall> log_;
  TLiveBlocks live_;
  std::size_t stray_ = 0;
  mutable std::deque<TThreadTraffic> threads_;  // a thread that asks for its place joins
};
