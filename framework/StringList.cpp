/*
 * Stores string and object pairs in one array, holding a counted reference to each string but only
 * a plain pointer to each object, which it never frees. AddObject appends, growing by the pointer
 * list's rule. Delete and Clear release strings explicitly, because the array is raw memory whose
 * destructors never run.
 */
#include "framework/StringList.h"

#include <cstring>
#include <new>

#include "framework/PointerList.h"
#include "platform/Errors.h"

TStringList::~TStringList() { Clear(); }

NativeInt TStringList::Add(const TString& s) { return AddObject(s, nullptr); }

NativeInt TStringList::AddObject(const TString& s, TObject* object) {
  if (count_ == capacity_) SetCapacity(GrownListCapacity(capacity_));
  // Slots at and beyond the count hold no references.
  TStringItem* item = ::new (static_cast<void*>(&items_[count_])) TStringItem{};
  item->String.Assign(s);
  item->Object = object;
  return count_++;
}

void TStringList::Delete(NativeInt index) {
  if (index < 0 || index >= count_) throw ERangeError();
  // Must precede the move, which overwrites this pointer without touching its count.
  items_[index].String.Release();
  --count_;
  // A string is one pointer: moving an item is moving its bytes.
  if (index < count_)
    std::memmove(static_cast<void*>(items_ + index), static_cast<const void*>(items_ + index + 1),
                 static_cast<std::size_t>(count_ - index) * sizeof(TStringItem));
}

void TStringList::Clear() {
  for (NativeInt i = 0; i < count_; ++i) items_[i].String.Release();
  count_ = 0;
  SetCapacity(0);
}

const TString& TStringList::Strings(NativeInt index) const {
  if (index < 0 || index >= count_) throw ERangeError();
  return items_[index].String;
}

TObject* TStringList::Objects(NativeInt index) const {
  if (index < 0 || index >= count_) throw ERangeError();
  return items_[index].Object;
}

void TStringList::SetCapacity(NativeInt capacity) {
  if (capacity == capacity_) return;
  ReallocMem(items_, capacity * static_cast<NativeInt>(sizeof(TStringItem)));
  capacity_ = capacity;
}
