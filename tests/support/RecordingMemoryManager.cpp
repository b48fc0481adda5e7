/*
 * Puts its own entry points in the global MemoryManager for as long as the object lives and
 * restores the saved ones afterwards. The static entry points reach the object through active_,
 * pass the call to a virtual Do method and record it under a mutex while recording is on. Since
 * active_ is a single pointer, one table at a time can be installed.
 */
#include "tests/support/RecordingMemoryManager.h"

#include <malloc.h>

#include <cstdlib>
#include <cstring>

TRecordingMemoryManager* TRecordingMemoryManager::active_ = nullptr;

TRecordingMemoryManager::TRecordingMemoryManager() : saved_(MemoryManager) {
  calls_.reserve(1 << 16);
  // Set before the entry points go in, because they use active_ without a check.
  active_ = this;
  MemoryManager = {&Allocate, &Free, &Resize, &AllocateZeroed};
}

TRecordingMemoryManager::~TRecordingMemoryManager() {
  // The old entry points return first, so that no new call finds active_ null.
  MemoryManager = saved_;
  active_ = nullptr;
}

void TRecordingMemoryManager::Record(const TMMCall& call) {
  // Runs with recording off make millions of calls: no lock for them.
  if (!recording_.load(std::memory_order_acquire)) return;
  std::lock_guard<std::mutex> lock(mutex_);
  // Read again under the lock, which SetRecording also takes: once recording has been turned off
  // there, no call still on its way in is added.
  if (recording_.load(std::memory_order_relaxed)) calls_.push_back(call);
}

std::vector<TMMCall> TRecordingMemoryManager::Calls() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return calls_;
}

std::size_t TRecordingMemoryManager::CallCount() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return calls_.size();
}

std::size_t TRecordingMemoryManager::Count(TMMCallKind kind) const {
  std::lock_guard<std::mutex> lock(mutex_);
  std::size_t n = 0;
  for (const TMMCall& call : calls_) n += call.Kind == kind;
  return n;
}

void TRecordingMemoryManager::Clear() {
  std::lock_guard<std::mutex> lock(mutex_);
  calls_.clear();
}

void TRecordingMemoryManager::SetRecording(bool on) {
  std::lock_guard<std::mutex> lock(mutex_);
  recording_.store(on, std::memory_order_release);
}

void* TRecordingMemoryManager::DoAllocate(NativeUInt size) { return std::malloc(size); }
int TRecordingMemoryManager::DoFree(void* p) {
  std::free(p);
  return 0;
}
void* TRecordingMemoryManager::DoResize(void* p, NativeUInt size) { return std::realloc(p, size); }
void* TRecordingMemoryManager::DoAllocateZeroed(NativeUInt size) { return std::calloc(1, size); }

void* TRecordingMemoryManager::Allocate(NativeUInt size) {
  void* out = active_->DoAllocate(size);
  active_->Record({TMMCallKind::Allocate, size, nullptr, out});
  return out;
}

void TRecordingMemoryManager::Free(void* p) {
  // Recorded before the block goes back, so that its address cannot be handed out
  // and recorded again in between.
  active_->Record({TMMCallKind::Free, 0, p, nullptr});
  // The result can only be turned into an exception here; by then the call has been recorded and
  // DoFree has finished.
  if (const int result = active_->DoFree(p); result != 0) throw EFreeRefused(result);
}

void* TRecordingMemoryManager::Resize(void* p, NativeUInt size) {
  void* out = active_->DoResize(p, size);
  active_->Record({TMMCallKind::Resize, size, p, out});
  return out;
}

void* TRecordingMemoryManager::AllocateZeroed(NativeUInt count, NativeUInt size) {
  // Overrides and the record see the product: 3 elements of 16 bytes become one request for 48.
  size *= count;  // the checked call asks for one element
  void* out = active_->DoAllocateZeroed(size);
  active_->Record({TMMCallKind::AllocateZeroed, size, nullptr, out});
  return out;
}

void* TMovingResizeMemoryManager::DoResize(void* p, NativeUInt size) {
  void* fresh = std::malloc(size);
  // The old block is untouched when no new one can be had, as with realloc.
  if (fresh == nullptr) return nullptr;
  const std::size_t old = malloc_usable_size(p);
  // Copies the smaller of the two sizes, so a shrinking resize does not write past the new block.
  std::memcpy(fresh, p, old < size ? old : size);
  std::free(p);
  return fresh;
}
