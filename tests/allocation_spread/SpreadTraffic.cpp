/*
 * Counts, tallies and logs each call before passing it on, so the figures also cover calls that
 * are refused or held back. Allocations go through Serve and frees through Release, with the
 * inspection hooks run while the block is still held.
 */
#include "tests/allocation_spread/SpreadTraffic.h"

TSpreadTraffic::TSpreadTraffic(std::size_t loggedCalls, std::size_t refusedAllocation, bool followLive)
    : loggedCalls_(loggedCalls),
      refusedAllocation_(refusedAllocation),
      followLive_(followLive),
      smallSizes_(TalliedDirectly) {
  SetRecording(false);
  Log.reserve(loggedCalls_);
}

std::map<NativeUInt, std::size_t> TSpreadTraffic::SizeTally() const {
  // The two tallies share no key, as sizes from 262,144 up go only to the map; sizes never
  // requested are left out.
  std::map<NativeUInt, std::size_t> tally = largeSizes_;
  for (NativeUInt size = 0; size < TalliedDirectly; ++size)
    if (smallSizes_[size] != 0) tally[size] = smallSizes_[size];
  return tally;
}

void* TSpreadTraffic::DoAllocate(NativeUInt size) {
  const std::size_t ordinal = Allocations++;
  if (size < TalliedDirectly)
    ++smallSizes_[size];
  else
    ++largeSizes_[size];
  // A refused allocation is counted, tallied and logged with a null result, but never becomes live
  // or inspected.
  void* out = ordinal + 1 == refusedAllocation_ ? nullptr : Serve(size, ordinal);
  if (Log.size() < loggedCalls_) Log.push_back({TMMCallKind::Allocate, size, nullptr, out});
  if (out == nullptr) return nullptr;
  if (followLive_) live_.insert(out);
  if (Inspects(ordinal)) {
    inspected_[out] = {size, ordinal};
    Allocated(static_cast<unsigned char*>(out), size, ordinal);
  }
  return out;
}

int TSpreadTraffic::DoFree(void* p) {
  ++Frees;
  if (Log.size() < loggedCalls_) Log.push_back({TMMCallKind::Free, 0, p, nullptr});
  if (LoggingFrees) FreeLog.push_back(p);
  if (p == nullptr) return 0;
  // A stray free stops here, already counted and logged, and never reaches Release.
  if (followLive_ && live_.erase(p) == 0) {
    ++StrayFrees;
    return 0;
  }
  const auto it = inspected_.find(p);
  if (it != inspected_.end()) {
    Freeing(static_cast<const unsigned char*>(p), it->second.Size, it->second.Ordinal);
    // The entry goes with the block, so a later allocation at the same address is not mistaken for
    // an inspected one.
    inspected_.erase(it);
  }
  Release(p);
  return 0;
}
