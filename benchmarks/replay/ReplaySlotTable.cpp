/*
 * Swaps one kernel mapping for another; length_ must keep matching slots_, because it gives the
 * size to unmap.
 */
#include "benchmarks/replay/ReplaySlotTable.h"

#include "platform/PrivateMemory.h"

void TReplaySlotTable::SetLength(NativeInt n) {
  if (slots_ != nullptr) UnmapPrivateMemory(slots_, static_cast<std::size_t>(length_) * sizeof(void*));
  slots_ = nullptr;
  length_ = 0;
  if (n <= 0) return;
  slots_ = static_cast<void**>(MapUntouchedMemory(static_cast<std::size_t>(n) * sizeof(void*)));
  length_ = n;
}
