// The padded extended value of the extended sort benchmarks: an 80-bit x87 value in
// bytes 0 to 9, then six bytes of padding that are never read or written.
#pragma once
#include <limits>

#include "platform/MemoryManager.h"

struct TPaddedExtended {
  unsigned char Value[10];
  unsigned char Padding[6];
};
static_assert(sizeof(TPaddedExtended) == 16);
static_assert(std::numeric_limits<long double>::digits == 64, "long double must be the x87 80-bit value");

// The 80-bit value at any address: the x87 loads and stores it as 10 bytes, exactly.
typedef long double TExtendedAt __attribute__((aligned(1), may_alias));

inline long double LoadExtended(const TPaddedExtended& element) {
  return *reinterpret_cast<const TExtendedAt*>(element.Value);
}

inline void StoreExtended(TPaddedExtended& element, long double value) {
  *reinterpret_cast<TExtendedAt*>(element.Value) = value;
}

// Exchanges the 10 value bytes of two elements.
inline void SwapExtended(TPaddedExtended& a, TPaddedExtended& b) {
  const long double t = LoadExtended(a);
  StoreExtended(a, LoadExtended(b));
  StoreExtended(b, t);
}

// A block of padded extended values from the memory manager under test. Free releases
// it; a block still held when an error leaves its scope is released on the way out.
class TExtendedBlock {
 public:
  explicit TExtendedBlock(NativeInt count)
      : elements_(static_cast<TPaddedExtended*>(GetMem(count * static_cast<NativeInt>(sizeof(TPaddedExtended))))) {}
  // The error being handled is the one to report, not a refused free.
  ~TExtendedBlock() { SysFreeMemUnchecked(elements_); }
  TExtendedBlock(const TExtendedBlock&) = delete;
  TExtendedBlock& operator=(const TExtendedBlock&) = delete;

  TPaddedExtended* Elements() const { return elements_; }
  void Resize(NativeInt count) { ReallocMem(elements_, count * static_cast<NativeInt>(sizeof(TPaddedExtended))); }
  void Free() {
    TPaddedExtended* elements = elements_;
    elements_ = nullptr;
    FreeMem(elements);
  }

 private:
  TPaddedExtended* elements_;
};
