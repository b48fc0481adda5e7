#include "tests/access_sort/SortTestSupport.h"

#include <cstdlib>
#include <cstring>

#include "platform/Thread.h"

namespace SortTest {

std::size_t TTrackingManager::LiveBlocks() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return live_.size();
}

void* TTrackingManager::DoAllocate(NativeUInt size) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (Refuse && Refuse(TMMCallKind::Allocate, size)) return nullptr;
  void* p = std::malloc(size);
  if (p == nullptr) return nullptr;
  std::memset(p, FreshMark, size);
  live_[p] = size;
  if (AfterAllocate) AfterAllocate(p, size);
  return p;
}

int TTrackingManager::DoFree(void* p) {
  std::lock_guard<std::mutex> lock(mutex_);
  const auto block = live_.find(p);
  if (block == live_.end()) return 1;
  if (BeforeFree) BeforeFree(p, block->second);
  live_.erase(block);
  std::free(p);
  return 0;
}

void* TTrackingManager::DoResize(void* p, NativeUInt size) {
  std::lock_guard<std::mutex> lock(mutex_);
  const auto block = live_.find(p);
  if (block == live_.end()) return nullptr;
  if (BeforeResize) BeforeResize(p, block->second);
  if (Refuse && Refuse(TMMCallKind::Resize, size)) return nullptr;
  void* fresh = std::malloc(size);
  if (fresh == nullptr) return nullptr;
  std::memset(fresh, FreshMark, size);
  std::memcpy(fresh, p, block->second < size ? block->second : size);
  live_.erase(block);
  std::free(p);
  live_[fresh] = size;
  if (AfterResize) AfterResize(fresh, size);
  return fresh;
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
