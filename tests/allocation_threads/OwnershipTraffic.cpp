#include "tests/allocation_threads/OwnershipTraffic.h"

#include <cstdint>

namespace {

// Set by BeforeCall for a free that the test refuses.
thread_local bool RefusingFree = false;

}  // namespace

TOwnershipTraffic::TOwnershipTraffic() : TCountingTraffic(0, true) {
  std::lock_guard<std::mutex> lock(mutex_);
  ThreadIndex();
}

std::map<TOwnershipTraffic::TPair, std::size_t> TOwnershipTraffic::FreesByPair() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return pairs_;
}

std::vector<std::vector<std::size_t>> TOwnershipTraffic::SizesByThread() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return sizes_;
}

std::size_t TOwnershipTraffic::WrongMarks() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return wrongMarks_;
}

int TOwnershipTraffic::ThreadIndex() {
  const auto [at, added] = threads_.emplace(std::this_thread::get_id(), static_cast<int>(threads_.size()));
  if (added) sizes_.emplace_back();
  return at->second;
}

void TOwnershipTraffic::BeforeCall(const TRequest& request) {
  std::lock_guard<std::mutex> lock(mutex_);
  const int thread = ThreadIndex();
  RefusingFree = request.Kind == TMMCallKind::Free && RefuseFree && RefuseFree(request);
  // Taken out before the heap gets the block back, so that the address may be
  // handed out again at once.
  if (request.Kind != TMMCallKind::Free || request.In == nullptr) return;
  const auto owner = owners_.find(request.In);
  if (owner == owners_.end()) return;  // a stray free: the base table counts it
  ++pairs_[{owner->second.Thread, thread}];
  if (owner->second.Thread != 0) {
    const auto* bytes = static_cast<const std::uint8_t*>(request.In);
    const auto mark = static_cast<std::uint8_t>(MarkOf(owner->second.Ordinal));
    const std::size_t size = owner->second.Size;
    bool right = bytes[0] == mark && bytes[size - 1] == mark;
    if (Stride != 0) {
      right = true;
      for (std::size_t offset = 0; right && offset < size; offset += Stride) right = bytes[offset] == mark;
    }
    wrongMarks_ += !right;
  }
  owners_.erase(owner);
}

void TOwnershipTraffic::AfterCall(const TRequest& request, void* out) {
  if (request.Kind == TMMCallKind::Free) return;
  std::lock_guard<std::mutex> lock(mutex_);
  const int thread = ThreadIndex();
  if (out == nullptr) return;
  std::vector<std::size_t>& sizes = sizes_[thread];
  owners_[out] = {thread, sizes.size(), request.Size};
  sizes.push_back(request.Size);
}

int TOwnershipTraffic::DoFree(void* p) {
  TCountingTraffic::DoFree(p);
  return RefusingFree ? 1 : 0;
}
