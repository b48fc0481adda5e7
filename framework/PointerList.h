// The class library's growable list of pointers, with the memory traffic the
// benchmarks rely on: one object block, one item array resized with ReallocMem.
#pragma once
#include <cstdint>

#include "platform/MemoryManager.h"
#include "platform/Object.h"

class TList : public TObject {
 public:
  using TCompare = int (*)(void* a, void* b);

  TList() = default;
  // Removes the items last to first (no call), frees the item array, then the object.
  ~TList() override;

  // Appends an item, growing the array by 4 while the capacity is 8 or less, by 16
  // while it is 64 or less, and by a quarter of the capacity above that.
  NativeInt Add(void* item);
  // Removes item index; the items behind it move down; the array never shrinks.
  void Delete(NativeInt index);
  // Grows the array to exactly count items when needed and zero-fills new items, or
  // removes items from the end.
  void SetCount(NativeInt count);
  void SetCapacity(NativeInt capacity);
  // Removes every item and frees the item array.
  void Clear();

  NativeInt Count() const { return count_; }
  NativeInt Capacity() const { return capacity_; }
  void* Get(NativeInt index) const { return items_[index]; }
  void Put(NativeInt index, void* item) { items_[index] = item; }
  void** List() const { return items_; }

  // Sorts the items in place with the class library's quicksort; allocates nothing.
  void Sort(TCompare compare);

 private:
  void Grow();

  // The class library's layout: the item array's address, then two 32-bit integers.
  void** items_ = nullptr;
  std::int32_t count_ = 0;
  std::int32_t capacity_ = 0;
};
static_assert(sizeof(TList) == 2 * sizeof(void*) + 2 * sizeof(std::int32_t), "the list object is 24 bytes");

// The capacity that the class library's lists grow to from a full one: 4 more items
// while the capacity is 8 or less, 16 more while it is 64 or less, a quarter more above.
NativeInt GrownListCapacity(NativeInt capacity);

// The quicksort on a range of pointers, items l .. r.
void QuickSortPointers(void** items, NativeInt l, NativeInt r, TList::TCompare compare);
