#include "tests/allocation_resize/ResizeTraffic.h"

TResizeTraffic::TResizeTraffic(std::size_t followedCalls, std::size_t failAfter)
    : followedCalls_(followedCalls), failAfter_(failAfter) {
  FreedBlocks.reserve(1 << 20);
}

bool TResizeTraffic::Admit() {
  ++calls_;
  if (calls_ == followedCalls_ + 1) SetRecording(false);
  return calls_ <= failAfter_;
}

void* TResizeTraffic::DoAllocate(NativeUInt size) {
  const bool admitted = Admit();
  ++Allocations;
  void* out = admitted ? TRecordingMemoryManager::DoAllocate(size) : nullptr;
  Last = {TMMCallKind::Allocate, size, nullptr, out};
  if (out != nullptr && Following()) {
    followed_[out] = size;
    Allocated(static_cast<unsigned char*>(out), size);
  }
  return out;
}

int TResizeTraffic::DoFree(void* p) {
  Admit();
  ++Frees;
  FreedBlocks.push_back(p);
  const auto it = followed_.find(p);
  if (it != followed_.end()) {
    ++Inspections;
    Inspect(static_cast<const unsigned char*>(p), it->second);
    followed_.erase(it);
  }
  return TRecordingMemoryManager::DoFree(p);
}

void* TResizeTraffic::DoResize(void* p, NativeUInt size) {
  const bool admitted = Admit();
  ++Resizes;
  const auto it = followed_.find(p);
  if (it != followed_.end()) {
    ++FollowedResizes;
    ++Inspections;
    Inspect(static_cast<const unsigned char*>(p), it->second);
  }
  void* out = admitted ? TRecordingMemoryManager::DoResize(p, size) : nullptr;
  Last = {TMMCallKind::Resize, size, p, out};
  if (out != nullptr && it != followed_.end()) {
    followed_.erase(it);
    followed_[out] = size;
  }
  return out;
}
