#include "tests/support/CountingTraffic.h"

#include <malloc.h>

#include <cstring>

namespace {

std::atomic<std::uint64_t> NextIdentity{1};

// The calling thread's counters in the table that it last called.
thread_local std::uint64_t ThreadTable = 0;
thread_local TCountingTraffic::TThreadTraffic* ThreadSlot = nullptr;

}  // namespace

TCountingTraffic::TCountingTraffic(std::size_t loggedCalls, bool followLive)
    : loggedCalls_(loggedCalls),
      followLive_(followLive),
      mainThread_(std::this_thread::get_id()),
      identity_(NextIdentity.fetch_add(1)) {
  SetRecording(false);
  log_.reserve(loggedCalls);
}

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

std::size_t TCountingTraffic::StrayBlocks() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return stray_;
}

std::vector<TCountingTraffic::TThreadTraffic> TCountingTraffic::Threads() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return {threads_.begin(), threads_.end()};
}

TCountingTraffic::TRequest TCountingTraffic::Begin(TMMCallKind kind, NativeUInt size, void* in) {
  if (ThreadTable != identity_) {
    std::lock_guard<std::mutex> lock(mutex_);
    threads_.emplace_back();
    threads_.back().MainThread = std::this_thread::get_id() == mainThread_;
    ThreadSlot = &threads_.back();
    ThreadTable = identity_;
  }
  std::size_t threadOrdinal = 0;
  for (std::size_t calls : ThreadSlot->Calls) threadOrdinal += calls;
  ++ThreadSlot->Calls[static_cast<int>(kind)];
  TRequest request{kind, size, in, made_[static_cast<int>(kind)].fetch_add(1), threadOrdinal,
                   ThreadSlot->MainThread};
  BeforeCall(request);
  return request;
}

void* TCountingTraffic::Serve(const TRequest& request) {
  if (Refuse && Refuse(request)) return nullptr;
  void* out = Substitute(request);
  if (out == nullptr) {
    switch (request.Kind) {
      case TMMCallKind::AllocateZeroed: return TRecordingMemoryManager::DoAllocateZeroed(request.Size);
      case TMMCallKind::Resize:
        if (SubstituteSize(request.In) == 0) return TRecordingMemoryManager::DoResize(request.In, request.Size);
        out = TRecordingMemoryManager::DoAllocate(request.Size);
        break;
      default: return TRecordingMemoryManager::DoAllocate(request.Size);
    }
  }
  if (out != nullptr && request.Kind == TMMCallKind::Resize) {
    std::size_t old = SubstituteSize(request.In);
    if (old == 0) old = malloc_usable_size(request.In);
    std::memcpy(out, request.In, old < request.Size ? old : request.Size);
    Release(request.In);
  }
  return out;
}

void TCountingTraffic::Release(void* p) {
  if (SubstituteSize(p) != 0)
    GiveBack(p);
  else
    TRecordingMemoryManager::DoFree(p);
}

bool TCountingTraffic::Note(const TRequest& request, void* out) {
  if (!followLive_ && loggedCalls_ == 0) return true;
  std::lock_guard<std::mutex> lock(mutex_);
  if (log_.size() < loggedCalls_)
    log_.push_back({{request.Kind, request.Size, request.In, out}, request.MainThread});
  if (!followLive_) return true;
  bool wasLive = true;
  // A refused resize leaves its block live.
  if (request.In != nullptr && (request.Kind == TMMCallKind::Free || out != nullptr)) {
    wasLive = live_.erase(request.In) != 0;
    stray_ += !wasLive;
  }
  if (out != nullptr) live_.insert(out);
  return wasLive;
}

void* TCountingTraffic::End(const TRequest& request, void* out) {
  Note(request, out);
  AfterCall(request, out);
  return out;
}

void* TCountingTraffic::DoAllocate(NativeUInt size) {
  const TRequest request = Begin(TMMCallKind::Allocate, size, nullptr);
  return End(request, Serve(request));
}

int TCountingTraffic::DoFree(void* p) {
  const TRequest request = Begin(TMMCallKind::Free, 0, p);
  // A stray block is counted, not handed to the heap a second time.
  if (Note(request, nullptr)) Release(p);
  AfterCall(request, nullptr);
  return 0;
}

void* TCountingTraffic::DoResize(void* p, NativeUInt size) {
  const TRequest request = Begin(TMMCallKind::Resize, size, p);
  return End(request, Serve(request));
}

void* TCountingTraffic::DoAllocateZeroed(NativeUInt size) {
  const TRequest request = Begin(TMMCallKind::AllocateZeroed, size, nullptr);
  return End(request, Serve(request));
}
