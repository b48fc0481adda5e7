/*
 * Counts and follows the calls that go through the substitute memory manager table, on any number
 * of threads. An allocation runs Begin, Serve, HandOut and End; a free has TakeBack and Release
 * between Begin and End, and a resize runs TakeBack before Serve. Threads write their own counters
 * without a lock, through thread-local pointers that hold for one table at a time, while mutex_
 * guards the log, the live blocks and the stray count. A count of calls under way tells WaitUntil
 * when no thread is inside the table.
 */
#include "tests/support/CountingTraffic.h"

#include <malloc.h>

#include <algorithm>
#include <cstring>

namespace {

// Tables are told apart by number, not address, since a new table may lie where a dead one lay.
// Counting from 1 leaves 0 for a thread that has called no table.
std::atomic<std::uint64_t> NextIdentity{1};

// The calling thread's counters in the table that it last called.
thread_local std::uint64_t ThreadTable = 0;
thread_local TCountingTraffic::TThreadTraffic* ThreadSlot = nullptr;
thread_local int ThreadPlace = 0;

// Counts a call under way for its lifetime; its end is the call's last touch of the
// table, after which a waiter may let the table go.
class TUnderWay {
 public:
  explicit TUnderWay(std::atomic<int>& calls) : calls_(calls) { calls_.fetch_add(1, std::memory_order_relaxed); }
  // The release pairs with the acquire load in WaitUntil: a waiter that reads 0 also sees what the
  // finished calls wrote.
  ~TUnderWay() { calls_.fetch_sub(1, std::memory_order_release); }
  TUnderWay(const TUnderWay&) = delete;
  TUnderWay& operator=(const TUnderWay&) = delete;

 private:
  std::atomic<int>& calls_;
};

}  // namespace

// ---- size tallies ----

void TCountingTraffic::TSizeTally::Add(NativeUInt size) {
  if (size < Direct) {
    // The size is the index, so a first request for 24 bytes makes 25 entries and counts in the
    // last.
    if (size >= small_.size()) small_.resize(size + 1);
    ++small_[size];
  } else {
    ++large_[size];
  }
}

void TCountingTraffic::TSizeTally::AddTo(std::map<NativeUInt, std::size_t>& tally) const {
  for (NativeUInt size = 0; size < small_.size(); ++size)
    if (small_[size] != 0) tally[size] += small_[size];
  for (const auto& [size, count] : large_) tally[size] += count;
}

std::map<NativeUInt, std::size_t> TCountingTraffic::TSizeTally::BySize() const {
  std::map<NativeUInt, std::size_t> tally;
  AddTo(tally);
  return tally;
}

// ---- the table ----

TCountingTraffic::TCountingTraffic(const TOptions& options)
    : loggedCalls_(options.LoggedCalls),
      followLive_(options.FollowLive && options.FollowFirst != 0),
      followFirst_(options.FollowFirst),
      catchStrays_(options.CatchStrays && options.FollowFirst == std::numeric_limits<std::size_t>::max()),
      tallySizes_(options.TallySizes),
      oneCallAtATime_(options.OneCallAtATime),
      strayFreeFails_(options.StrayFreeFails),
      mainThread_(std::this_thread::get_id()),
      identity_(NextIdentity.fetch_add(1)),
      logging_(options.LoggedCalls != 0) {
  // The base class starts with recording on; off, its Record returns before it locks or stores
  // anything.
  SetRecording(false);
  log_.reserve(std::min<std::size_t>(loggedCalls_, 1 << 16));
  // The creator is the first thread, whether or not it calls first.
  threads_.emplace_back().MainThread = true;
  ThreadSlot = &threads_.back();
  ThreadPlace = 0;
  ThreadTable = identity_;
}

TCountingTraffic::TCountingTraffic(std::size_t loggedCalls, bool followLive)
    : TCountingTraffic(TOptions{.LoggedCalls = loggedCalls, .FollowLive = followLive}) {}

std::size_t TCountingTraffic::TotalCalls() const {
  std::size_t total = 0;
  for (const auto& made : made_) total += made.load();
  return total;
}

std::vector<TCountingTraffic::TLoggedCall> TCountingTraffic::Log() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return log_;
}

std::size_t TCountingTraffic::LiveBlocks() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return live_.size();
}

std::vector<TMMCall> TCountingTraffic::LoggedCalls() const {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<TMMCall> calls;
  calls.reserve(log_.size());
  for (const TLoggedCall& logged : log_) calls.push_back(logged.Call);
  return calls;
}

// The test runs with mutex_ held, so it must not call a method that locks it, such as LiveBlocks.
std::size_t TCountingTraffic::LiveBlocksWhere(const std::function<bool(const TBlock&)>& test) const {
  std::lock_guard<std::mutex> lock(mutex_);
  std::size_t n = 0;
  for (const auto& [block, info] : live_) n += test(info);
  return n;
}

std::size_t TCountingTraffic::StrayBlocks() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return stray_;
}

// The lock keeps the deque from growing during the copy, but threads update their counters without
// it, so the numbers are settled only once those threads have stopped calling.
std::vector<TCountingTraffic::TThreadTraffic> TCountingTraffic::Threads() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return {threads_.begin(), threads_.end()};
}

// The caller holds mutex_. Growing a deque at its end does not move its elements, so the
// ThreadSlot pointers of other threads stay good.
TCountingTraffic::TThreadTraffic& TCountingTraffic::ThreadSlotLocked() const {
  if (ThreadTable != identity_) {
    threads_.emplace_back();
    threads_.back().MainThread = std::this_thread::get_id() == mainThread_;
    ThreadSlot = &threads_.back();
    ThreadPlace = static_cast<int>(threads_.size() - 1);
    ThreadTable = identity_;
  }
  return *ThreadSlot;
}

int TCountingTraffic::CallingThread() const {
  std::lock_guard<std::mutex> lock(mutex_);
  ThreadSlotLocked();
  return ThreadPlace;
}

std::map<NativeUInt, std::size_t> TCountingTraffic::AllocationsBySize() const {
  std::lock_guard<std::mutex> lock(mutex_);
  std::map<NativeUInt, std::size_t> tally;
  for (const TThreadTraffic& thread : threads_) thread.Allocations.AddTo(tally);
  return tally;
}

bool TCountingTraffic::WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout) const {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  // The calls under way are read first, so the condition is tested only after a reading of 0 and
  // sees the results of those calls.
  while (!(underWay_.load(std::memory_order_acquire) == 0 && condition())) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// DoFree lowers the outstanding count before the heap gets the block, so a count of 0 alone would
// come too early; WaitUntil also waits for that call to leave.
bool TCountingTraffic::WaitUntilAllReturned(std::chrono::milliseconds timeout) const {
  return WaitUntil([this] { return Outstanding() == 0; }, timeout);
}

TCountingTraffic::TRequest TCountingTraffic::Begin(TMMCallKind kind, NativeUInt size, void* in) {
  if (ThreadTable != identity_) {
    std::lock_guard<std::mutex> lock(mutex_);
    ThreadSlotLocked();
  }
  TThreadTraffic& slot = *ThreadSlot;
  // Both ordinals are read before the call itself is counted: after 3 allocations and 1 free on
  // this thread, the next allocation gets ThreadOrdinal 4 and ThreadKindOrdinal 3.
  std::size_t threadOrdinal = 0;
  for (std::size_t calls : slot.Calls) threadOrdinal += calls;
  const std::size_t threadKindOrdinal = slot.Calls[static_cast<int>(kind)]++;
  if (tallySizes_) {
    if (kind == TMMCallKind::Allocate) slot.Allocations.Add(size);
    if (kind == TMMCallKind::Resize) slot.Resizes.Add(size);
  }
  const TRequest request{kind,          size,           in,          made_[static_cast<int>(kind)].fetch_add(1),
                         threadOrdinal, threadKindOrdinal, slot.MainThread, ThreadPlace};
  BeforeCall(request);
  if (Before) Before(request);
  return request;
}

// Returns an empty lock when calls may overlap. Otherwise the mutex is held through the hooks and
// is not recursive, so a hook must not call the entry points on its own thread.
std::unique_lock<std::mutex> TCountingTraffic::OneCall() {
  return oneCallAtATime_ ? std::unique_lock<std::mutex>(oneCall_) : std::unique_lock<std::mutex>();
}

void* TCountingTraffic::Serve(const TRequest& request, std::size_t oldSize) {
  void* out = Substitute(request);
  if (out == nullptr) {
    switch (request.Kind) {
      case TMMCallKind::AllocateZeroed: return TRecordingMemoryManager::DoAllocateZeroed(request.Size);
      case TMMCallKind::Resize:
        // realloc takes only heap blocks; a block from Substitute gets a fresh heap block and the
        // copy below.
        if (SubstituteSize(request.In) == 0) return TRecordingMemoryManager::DoResize(request.In, request.Size);
        out = TRecordingMemoryManager::DoAllocate(request.Size);
        break;
      default: return TRecordingMemoryManager::DoAllocate(request.Size);
    }
  }
  if (out != nullptr && request.Kind == TMMCallKind::Resize) {
    // The old size comes from the substitute, else from the live entry, else from the heap, whose
    // usable size may exceed what was asked for. Resizing 100 bytes to 40 copies 40, to 200 copies
    // 100.
    std::size_t old = SubstituteSize(request.In);
    if (old == 0) old = oldSize;
    if (old == 0) old = malloc_usable_size(request.In);
    std::memcpy(out, request.In, old < request.Size ? old : request.Size);
    Release(request.In);
  }
  return out;
}

// Goes past the entry points, so no call is counted and Outstanding stays as it was. GiveBack runs
// under mutex_ here.
void TCountingTraffic::FreeLiveBlocks() {
  std::lock_guard<std::mutex> lock(mutex_);
  for (const auto& [block, info] : live_) Release(block);
  live_.clear();
}

void TCountingTraffic::Release(void* p) {
  if (SubstituteSize(p) != 0)
    GiveBack(p);
  else
    TRecordingMemoryManager::DoFree(p);
}

void TCountingTraffic::LogLocked(const TRequest& request, void* out, int owner) {
  if (log_.size() < loggedCalls_)
    log_.push_back({{request.Kind, request.Size, request.In, out}, request.MainThread, request.Thread, owner});
  // Lets later calls skip the lock when live blocks are not followed. A thread that read the flag
  // just before is turned away by the size check above.
  if (log_.size() >= loggedCalls_) logging_.store(false, std::memory_order_relaxed);
}

bool TCountingTraffic::TakeBack(const TRequest& request, bool log, TLiveBlocks::node_type& taken) {
  // Runs with neither a log nor live blocks take no lock.
  if (followLive_ || (log && logging_.load(std::memory_order_relaxed))) {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto block = followLive_ ? live_.find(request.In) : live_.end();
    const bool live = block != live_.end();
    if (log) LogLocked(request, nullptr, live ? block->second.Thread : request.Thread);
    // With a FollowFirst limit catchStrays_ is off, because a missing entry then proves nothing. A
    // stray returns before outstanding_ is lowered, as no block came back.
    if (followLive_ && !live && catchStrays_) {
      ++stray_;
      return false;
    }
    if (live) taken = live_.extract(block);
  }
  // Runs outside the lock, so an override may query the table, which no longer lists the block.
  if (!taken.empty()) Releasing(request, taken.mapped());
  if (request.Kind == TMMCallKind::Free) outstanding_.fetch_sub(1, std::memory_order_release);
  return true;
}

void TCountingTraffic::HandOut(const TRequest& request, void* out, TLiveBlocks::node_type* kept) {
  if (followLive_ || logging_.load(std::memory_order_relaxed)) {
    const bool resized = kept != nullptr && !kept->empty();
    std::lock_guard<std::mutex> lock(mutex_);
    LogLocked(request, out, resized ? kept->mapped().Thread : request.Thread);
    // A resize's block is followed only when its block in was.
    const std::size_t origin = resized                                ? kept->mapped().Origin
                               : request.Kind == TMMCallKind::Resize ? followFirst_
                                                                     : request.ThreadOrdinal;
    if (followLive_ && out != nullptr && origin < followFirst_) {
      const TBlock block{request.Size, request.Thread, request.KindOrdinal, request.ThreadKindOrdinal, origin};
      if (resized) {
        // The resized block's entry is reused: no allocation of the table's own.
        kept->key() = out;
        kept->mapped() = block;
        live_.insert(std::move(*kept));
      } else {
        live_[out] = block;
      }
    } else if (resized) {
      live_.insert(std::move(*kept));
    }
  }
  // A resize swaps one block for another, so it leaves the count alone.
  if (out != nullptr && request.Kind != TMMCallKind::Resize) outstanding_.fetch_add(1, std::memory_order_release);
}

void* TCountingTraffic::End(const TRequest& request, void* out) {
  AfterCall(request, out);
  if (After) After(request, out);
  return out;
}

void* TCountingTraffic::DoAllocate(NativeUInt size) {
  // Declared before the lock and so destroyed after it: oneCall_ is released while the call still
  // counts as under way.
  const TUnderWay underWay(underWay_);
  const auto oneCall = OneCall();
  const TRequest request = Begin(TMMCallKind::Allocate, size, nullptr);
  void* out = Refuse && Refuse(request) ? nullptr : Serve(request, 0);
  HandOut(request, out, nullptr);
  return End(request, out);
}

int TCountingTraffic::DoFree(void* p) {
  const TUnderWay underWay(underWay_);
  const auto oneCall = OneCall();
  const TRequest request = Begin(TMMCallKind::Free, 0, p);
  bool refused = RefuseFree && RefuseFree(request);
  TLiveBlocks::node_type taken;
  // A stray block is counted, not handed to the heap a second time.
  if (TakeBack(request, true, taken))
    Release(p);
  else
    refused = refused || strayFreeFails_;
  End(request, nullptr);
  // A non-zero result makes the base class throw EFreeRefused. A block that RefuseFree picked has
  // been released by then all the same.
  return refused ? 1 : 0;
}

void* TCountingTraffic::DoResize(void* p, NativeUInt size) {
  const TUnderWay underWay(underWay_);
  const auto oneCall = OneCall();
  const TRequest request = Begin(TMMCallKind::Resize, size, p);
  // Taken back first: once resized, the old address may be handed out again at once.
  // A stray block is not passed on.
  TLiveBlocks::node_type taken;
  // TakeBack does not log a resize; HandOut does, once the result is known, so each is logged
  // once. For a stray that result is null.
  if (!TakeBack(request, false, taken)) {
    HandOut(request, nullptr, nullptr);
    return End(request, nullptr);
  }
  // A refused or failed resize keeps its block.
  void* out = Refuse && Refuse(request) ? nullptr : Serve(request, taken.empty() ? 0 : taken.mapped().Size);
  HandOut(request, out, &taken);
  return End(request, out);
}

void* TCountingTraffic::DoAllocateZeroed(NativeUInt size) {
  const TUnderWay underWay(underWay_);
  const auto oneCall = OneCall();
  const TRequest request = Begin(TMMCallKind::AllocateZeroed, size, nullptr);
  void* out = Refuse && Refuse(request) ? nullptr : Serve(request, 0);
  HandOut(request, out, nullptr);
  return End(request, out);
}
