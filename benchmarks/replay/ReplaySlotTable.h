// The replay's slot table: one block pointer per record of the log, null until the
// replay puts a block there. Its memory comes straight from the kernel, untouched, so
// that only the slots a log uses become resident, as in a program that keeps its
// pointers where it needs them; it adds no manager traffic.
#pragma once
#include <cstddef>

#include "platform/MemoryManager.h"

class TReplaySlotTable {
 public:
  TReplaySlotTable() = default;
  ~TReplaySlotTable() { SetLength(0); }
  TReplaySlotTable(const TReplaySlotTable&) = delete;
  TReplaySlotTable& operator=(const TReplaySlotTable&) = delete;

  // A table of n null slots in place of the old one (none for 0).
  void SetLength(NativeInt n);
  NativeInt Length() const { return length_; }
  void** Data() { return slots_; }
  void*& operator[](NativeInt i) { return slots_[i]; }

 private:
  void** slots_ = nullptr;
  NativeInt length_ = 0;
};
