/*
 * Tallies under one mutex who frees whose blocks, which blocks come back with wrong marks and what
 * sizes each thread gets; the readers return copies made under the same lock.
 */
#include "tests/allocation_threads/OwnershipTraffic.h"

#include <cstdint>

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

void TOwnershipTraffic::Releasing(const TRequest& request, const TBlock& block) {
  if (request.Kind != TMMCallKind::Free) return;
  std::lock_guard<std::mutex> lock(mutex_);
  ++pairs_[{block.Thread, request.Thread}];
  if (block.Thread == 0) return;
  const auto* bytes = static_cast<const std::uint8_t*>(request.In);
  const auto mark = static_cast<std::uint8_t>(MarkOf(block.ThreadKindOrdinal));
  bool right = bytes[0] == mark && bytes[block.Size - 1] == mark;
  // A stride replaces the first-and-last test: with Stride 4096, a block of 10,000 bytes is read
  // at 0, 4096 and 8192, and its last byte is not judged.
  if (Stride != 0) {
    right = true;
    for (std::size_t offset = 0; right && offset < block.Size; offset += Stride) right = bytes[offset] == mark;
  }
  wrongMarks_ += !right;
}

void TOwnershipTraffic::AfterCall(const TRequest& request, void* out) {
  if (request.Kind == TMMCallKind::Free || out == nullptr) return;
  std::lock_guard<std::mutex> lock(mutex_);
  // Threads can show up in any order, so the list grows to the highest number seen and a lower
  // thread without blocks keeps an empty entry.
  if (sizes_.size() <= static_cast<std::size_t>(request.Thread)) sizes_.resize(request.Thread + 1);
  sizes_[request.Thread].push_back(request.Size);
}
