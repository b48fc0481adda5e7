/*
 * Marks the blocks a table hands out and passes allocations, resizes and frees on to optional
 * hooks. Zero-filled requests get neither mark nor hook. Usage samples go from NoteSample to the
 * one active log, which the latest constructor claims and any destructor clears, so the lifetimes
 * of two logs must not overlap.
 */
#include "tests/access_sort/SortTestSupport.h"

#include <cstdlib>
#include <cstring>

#include "platform/Thread.h"

namespace SortTest {

TTrackingManager::TTrackingManager()
    : TCountingTraffic({.FollowLive = true, .OneCallAtATime = true, .StrayFreeFails = true}) {
  SetRecording(true);
}

void* TTrackingManager::Substitute(const TRequest& request) {
  if (request.Kind == TMMCallKind::AllocateZeroed) return nullptr;
  void* p = std::malloc(request.Size);
  if (p != nullptr) std::memset(p, FreshMark, request.Size);
  return p;
}

void TTrackingManager::Releasing(const TRequest& request, const TBlock& block) {
  const auto& hook = request.Kind == TMMCallKind::Free ? BeforeFree : BeforeResize;
  if (hook) hook(request.In, block.Size);
}

void TTrackingManager::AfterCall(const TRequest& request, void* out) {
  if (out == nullptr) return;
  const auto& hook = request.Kind == TMMCallKind::Resize ? AfterResize : AfterAllocate;
  // The choice above gives AfterAllocate to whatever is not a resize, so zero-filled blocks are
  // kept out here.
  if (hook && request.Kind != TMMCallKind::AllocateZeroed) hook(out, request.Size);
}

namespace {

TSampleLog* activeLog = nullptr;

}  // namespace

TSampleLog::TSampleLog(const TRecordingMemoryManager* calls) : calls_(calls) { activeLog = this; }
TSampleLog::~TSampleLog() { activeLog = nullptr; }

std::vector<TSample> TSampleLog::Samples() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return samples_;
}

void TSampleLog::Note() {
  // Time and call count are read before locking, so waiting for the mutex does not shift them.
  TSample sample{std::chrono::steady_clock::now(), CurrentThreadId(), calls_ ? calls_->CallCount() : 0};
  std::lock_guard<std::mutex> lock(mutex_);
  samples_.push_back(sample);
}

void NoteSample() {
  if (activeLog != nullptr) activeLog->Note();
}

std::size_t CountOf(const std::vector<TMMCall>& calls, TMMCallKind kind) {
  std::size_t n = 0;
  for (const TMMCall& call : calls) n += call.Kind == kind;
  return n;
}

}  // namespace SortTest
