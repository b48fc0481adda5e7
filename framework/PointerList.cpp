/*
 * Keeps pointers in one array whose capacity grows in steps, and sorts them in place. Add grows a
 * full array through Grow, and SetCount sizes it exactly. SetCapacity does all the reallocation
 * and refuses a capacity below the count. The items themselves are never freed.
 */
#include "framework/PointerList.h"

#include <cstring>

#include "platform/Errors.h"

TList::~TList() { Clear(); }

void TList::Clear() {
  // The count must drop first, since SetCapacity throws for a capacity below it.
  SetCount(0);
  SetCapacity(0);
}

NativeInt GrownListCapacity(NativeInt capacity) {
  // From empty, the capacities run 4, 8, 12, 28, 44, 60, 76, 95.
  NativeInt delta = 4;
  if (capacity > 64) delta = capacity / 4;
  else if (capacity > 8) delta = 16;
  return capacity + delta;
}

void TList::Grow() { SetCapacity(GrownListCapacity(capacity_)); }

NativeInt TList::Add(void* item) {
  if (count_ == capacity_) Grow();
  items_[count_] = item;
  return count_++;
}

void TList::Delete(NativeInt index) {
  if (index < 0 || index >= count_) throw ERangeError();
  --count_;
  if (index < count_)
    std::memmove(items_ + index, items_ + index + 1, static_cast<std::size_t>(count_ - index) * sizeof(void*));
}

void TList::SetCapacity(NativeInt capacity) {
  if (capacity < count_ || capacity > INT32_MAX) throw ERangeError();
  if (capacity == capacity_) return;
  ReallocMem(items_, capacity * static_cast<NativeInt>(sizeof(void*)));
  capacity_ = static_cast<std::int32_t>(capacity);
}

void TList::SetCount(NativeInt count) {
  if (count < 0) throw ERangeError();
  if (count > capacity_) SetCapacity(count);
  if (count > count_) {
    std::memset(items_ + count_, 0, static_cast<std::size_t>(count - count_) * sizeof(void*));
    count_ = static_cast<std::int32_t>(count);
  } else {
    // Last to first, as deleting one by one would.
    while (count_ > count) Delete(count_ - 1);
  }
}

void QuickSortPointers(void** items, NativeInt l, NativeInt r, TList::TCompare compare) {
  NativeInt i, j;
  do {
    i = l;
    j = r;
    // The pivot is held by value because the swaps below may move its slot.
    void* pivot = items[(l + r) >> 1];
    do {
      while (compare(items[i], pivot) < 0) ++i;
      while (compare(items[j], pivot) > 0) --j;
      if (i <= j) {
        void* t = items[i];
        items[i] = items[j];
        items[j] = t;
        ++i;
        --j;
      }
    } while (i <= j);
    // Recursion takes the left part and the outer loop goes on with the right.
    if (l < j) QuickSortPointers(items, l, j, compare);
    l = i;
  } while (i < r);
}

void TList::Sort(TCompare compare) {
  // An empty list would make r = -1 and read items[-1] as the pivot.
  if (count_ > 0) QuickSortPointers(items_, 0, count_ - 1, compare);
}
