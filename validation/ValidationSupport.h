// Helpers shared by the validation procedures.
#pragma once
#include <cmath>
#include <cstdint>

#include "framework/DynamicArray.h"
#include "framework/ManagedString.h"
#include "platform/AddressSpace.h"
#include "platform/MemoryManager.h"
#include "platform/OptimisationBarrier.h"

using TByteArray = TDynArray<std::uint8_t>;
using TCardinalArray = TDynArray<std::uint32_t>;

inline constexpr TStringLiteral<2> LetterA("A");

// True when at least n bytes of address space are free (compared unsigned).
inline bool AddressSpaceFree(std::uint64_t n) { return AvailableAddressSpaceBytes() >= n; }

// x rounded to the nearest integer, halves to even.
inline NativeInt RoundHalfEven(double x) { return static_cast<NativeInt>(std::nearbyint(x)); }

inline NativeUInt AddressOf(const void* p) { return reinterpret_cast<NativeUInt>(p); }

// True when every character of the strings is c.
inline bool AllCharactersAre(const TString* strings, NativeInt count, char c) {
  for (NativeInt k = 0; k < count; ++k)
    for (NativeInt i = 0; i < strings[k].Length(); ++i)
      if (strings[k][i] != c) return false;
  return true;
}
