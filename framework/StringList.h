// The class library's string list, with the memory traffic the benchmarks rely on:
// one object block and one item array that grows like the pointer list's.
#pragma once

#include "framework/ManagedString.h"
#include "platform/MemoryManager.h"
#include "platform/Object.h"

class TStringList : public TObject {
 public:
  // A string and the object associated with it.
  struct TStringItem {
    TString String;
    TObject* Object;
  };

  TStringList() = default;
  // Releases the strings first to last, frees the item array, then the object.
  ~TStringList() override;

  // Appends a new reference to s (a constant gets its own heap copy), growing a full
  // item array with ReallocMem by the pointer list's rule.
  NativeInt Add(const TString& s);
  NativeInt AddObject(const TString& s, TObject* object);
  // Releases the string of item index; the items behind it move down; the array
  // never shrinks.
  void Delete(NativeInt index);
  // Releases every string, first to last, and frees the item array.
  void Clear();

  NativeInt Count() const { return count_; }
  NativeInt Capacity() const { return capacity_; }
  const TString& Strings(NativeInt index) const;
  TObject* Objects(NativeInt index) const;

 private:
  void SetCapacity(NativeInt capacity);

  TStringItem* items_ = nullptr;
  NativeInt count_ = 0;
  NativeInt capacity_ = 0;
};
static_assert(sizeof(TStringList::TStringItem) == 2 * sizeof(void*));
