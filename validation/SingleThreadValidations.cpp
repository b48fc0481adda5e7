// The validations that run on the calling thread alone: distinct blocks, content
// kept across resizes, alignment, zero-filled allocation, double frees, creep.
#include <cstring>
#include <initializer_list>
#include <vector>

#include "framework/Random.h"
#include "platform/Clock.h"
#include "platform/Errors.h"
#include "validation/ValidationChild.h"
#include "validation/ValidationProcedures.h"
#include "validation/ValidationSupport.h"

namespace {

// ---- shared steps ----

// One byte array of n elements, when n bytes are free.
bool AllocateOneArray(NativeInt n) {
  if (AddressSpaceFree(static_cast<std::uint64_t>(n))) {
    TByteArray a;
    a.SetLength(n);
  }
  return true;
}

// Gives each slot GetMem(size) when that much is free; false when two blocks lie
// closer together than size. Pairs with an empty slot hold no block to compare.
bool AllocateDistinctBlocks(void** slots, NativeInt count, NativeInt size) {
  for (NativeInt i = 0; i < count; ++i)
    slots[i] = AddressSpaceFree(static_cast<std::uint64_t>(size)) ? GetMem(size) : nullptr;
  for (NativeInt i = 0; i < count - 1; ++i) {
    if (slots[i] == nullptr) continue;
    const NativeUInt a = AddressOf(slots[i]);
    for (NativeInt j = i + 1; j < count; ++j) {
      if (slots[j] == nullptr) continue;
      const NativeUInt b = AddressOf(slots[j]);
      if ((a > b ? a - b : b - a) < static_cast<NativeUInt>(size)) return false;
    }
  }
  return true;
}

void FreeSlots(void** slots, NativeInt count) {
  for (NativeInt i = 0; i < count; ++i) {
    FreeMem(slots[i]);
    slots[i] = nullptr;
  }
}

// Ten blocks of one size, freed whatever the outcome.
bool TenDistinctBlocks(NativeInt size) {
  void* slots[10];
  const bool distinct = AllocateDistinctBlocks(slots, 10, size);
  FreeSlots(slots, 10);
  return distinct;
}

// Sets the length to s, checks that the block (element 0 less the 8-byte header) is
// aligned, fills it with 255 and empties it again.
bool AlignedArrayFilled(TByteArray& a, NativeInt s, NativeUInt alignment) {
  a.SetLength(s);
  if ((AddressOf(&a[0]) + 8) % alignment != 0) return false;
  std::memset(&a[0], 255, static_cast<std::size_t>(s));
  KeepWrites(&a[0]);
  a.SetLength(0);
  return true;
}

bool BytesAre(const TByteArray& a, NativeInt count, std::uint8_t value) {
  for (NativeInt i = 0; i < count; ++i)
    if (a[i] != value) return false;
  return true;
}

bool ElementsCountUp(const TCardinalArray& a, NativeInt count) {
  for (NativeInt k = 0; k < count; ++k)
    if (a[k] != static_cast<std::uint32_t>(k)) return false;
  return true;
}

// Frees p a second time; true when that free raised an error.
bool SecondFreeRefused(void* p) {
  ExpectRefusedFree(true);
  bool refused = false;
  try {
    FreeMem(p);
  } catch (...) {
    refused = true;
  }
  ExpectRefusedFree(false);
  return refused;
}

// ---- heap history ----

// More blocks of one size than a manager's thread cache or one run of blocks of a
// mid size holds, so that the next block of that size is a recycled one under every
// built manager.
constexpr int HistoryBlockCount = 40;

// Fills HistoryBlockCount blocks of each size with a byte that is not 0, then frees them.
void FillAndFreeBlocks(std::initializer_list<NativeInt> sizes) {
  void* blocks[HistoryBlockCount];
  for (const NativeInt size : sizes) {
    for (void*& block : blocks) {
      block = GetMem(size);
      std::memset(block, 0xA5, static_cast<std::size_t>(size));
      KeepWrites(block);
    }
    for (void* block : blocks) FreeMem(block);
  }
}

}  // namespace

// A 1-byte array is a block of 9 bytes, grown to 10.
void PrepareHeapForValidate3() { FillAndFreeBlocks({9, 10}); }
void PrepareHeapForValidate4() { FillAndFreeBlocks({32000}); }

// ---- plain allocation and distinct blocks ----

// One 1-byte array can be had.
bool Validate1(TMMValidation&) { return AllocateOneArray(1); }
// One array of 256,000,000 bytes can be had.
bool Validate17(TMMValidation&) { return AllocateOneArray(256000000); }
// One array of 1 GiB can be had.
bool Validate20(TMMValidation&) { return AllocateOneArray(1073741824); }

// Two live 1-byte arrays have different addresses.
bool Validate2(TMMValidation&) {
  if (!AddressSpaceFree(1)) return true;
  TByteArray a, b;
  a.SetLength(1);
  b.SetLength(1);
  return &a[0] != &b[0];
}

// Ten live 1-byte blocks do not overlap.
bool Validate7(TMMValidation&) { return TenDistinctBlocks(1); }
// Ten live 2-byte blocks do not overlap.
bool Validate8(TMMValidation&) { return TenDistinctBlocks(2); }

// 2000 live blocks of one size do not overlap, for every size from 1 to 3000.
bool Validate9(TMMValidation&) {
  std::vector<void*> slots(2000);
  for (NativeInt size = 1; size <= 3000; ++size) {
    // On an overlap the blocks of that size stay allocated.
    if (!AllocateDistinctBlocks(slots.data(), 2000, size)) return false;
    FreeSlots(slots.data(), 2000);
  }
  return true;
}

// ---- content, zero fill, repeated allocation ----

// Growing a 1-byte array to 2 keeps its first byte.
bool Validate3(TMMValidation&) {
  if (!AddressSpaceFree(2)) return true;
  TByteArray a;
  a.SetLength(1);
  a[0] = 0;
  a.SetLength(2);
  return a[0] == 0;
}

// Zero-filled allocation really is zero, also in a block that held other bytes.
bool Validate4(TMMValidation&) {
  if (!AddressSpaceFree(32000)) return true;
  auto* p = static_cast<std::uint8_t*>(AllocMem(32000));
  bool zero = true;
  for (int i = 0; i < 32000; ++i) {
    if (p[i] != 0) {
      zero = false;
      break;
    }
  }
  FreeMem(p);
  return zero;
}

// An array of 64,000 bytes created and freed 100,000 times raises no error.
bool Validate5(TMMValidation&) {
  const std::uint64_t free = AvailableAddressSpaceBytes();
  TByteArray a;
  for (int n = 0; n < 100000; ++n) {
    if (free >= 64000) a.SetLength(64000);
    a.SetLength(0);
  }
  return true;
}

// A block of 40,000 bytes allocated and freed 200,000 times raises no error.
bool Validate6(TMMValidation&) {
  const std::uint64_t free = AvailableAddressSpaceBytes();
  for (int n = 0; n < 200000; ++n) {
    if (free >= 40000) FreeMem(GetMem(40000));
  }
  return true;
}

// A large array's elements start on a multiple of 4.
bool Validate10(TMMValidation&) {
  if (!AddressSpaceFree(1000000)) return true;
  TByteArray a;
  a.SetLength(1000000);
  return AddressOf(&a[0]) % 4 == 0;
}

// An array that grows by one element while 517 strings grow and are emptied at random.
// When the array cannot grow for lack of address space, the check ends and passes.
bool Validate11(TMMValidation&) {
  constexpr NativeInt stringCount = 517;
  TString strings[stringCount];
  TCardinalArray numbers;
  for (NativeInt i = 0; i <= 320000; ++i) {
    if (i % 5 == 0) strings[Random(stringCount)].Release();
    strings[i % stringCount].Append(LetterA);
    if (!AddressSpaceFree(static_cast<std::uint64_t>(i) + 1)) return true;
    numbers.SetLength(i + 1);
    numbers[i] = static_cast<std::uint32_t>(i);
    if (!ElementsCountUp(numbers, i + 1)) return false;
    if (!AllCharactersAre(strings, stringCount, 'A')) return false;
  }
  return true;
}

// A square grid growing row by row and column by column keeps every element.
bool Validate12(TMMValidation&) {
  const std::uint64_t free = AvailableAddressSpaceBytes();
  const NativeInt n = static_cast<NativeInt>(std::sqrt(10000000.0));
  TDynArray<TCardinalArray> grid;
  for (NativeInt s = 2; s <= n; ++s) {
    if (static_cast<std::uint64_t>(s * s) > free) return true;
    grid.SetLength(s, s);
    for (NativeInt i = 0; i < s - 1; ++i)
      for (NativeInt j = 0; j < s - 1; ++j)
        if (grid[i][j] != static_cast<std::uint32_t>(i * j % 256)) return false;
    for (NativeInt i = 0; i < s; ++i)
      for (NativeInt j = 0; j < s; ++j) grid[i][j] = static_cast<std::uint32_t>(i * j % 256);
  }
  return true;
}

// ---- alignment ----

// Every array from 10,240 to 102,400 bytes is 4-byte aligned and can be filled.
bool Validate14(TMMValidation&) {
  const std::uint64_t free = AvailableAddressSpaceBytes();
  TByteArray a;
  for (NativeInt s = 10240; s <= 102400; ++s)
    if (free >= static_cast<std::uint64_t>(s) && !AlignedArrayFilled(a, s, 4)) return false;
  return true;
}

// Blocks of seven sizes from 16 bytes to 34 MB are 16-byte aligned.
bool Validate18(TMMValidation&) {
  const std::uint64_t free = AvailableAddressSpaceBytes();
  TByteArray a;
  for (NativeInt s = 16; s <= 100000000; s *= 11)
    if (free >= static_cast<std::uint64_t>(s) && !AlignedArrayFilled(a, s, 16)) return false;
  return true;
}

// Blocks of random sizes up to 2 MiB are 16-byte aligned, 1,250,000 of them.
bool Validate32(TMMValidation&) {
  std::vector<void*> slots(1000);
  ResetRandom();
  for (int pass = 0; pass < 1250; ++pass) {
    for (void*& slot : slots) {
      const NativeInt size = Random(2097151) + 4;
      if (!AddressSpaceFree(static_cast<std::uint64_t>(size))) continue;
      slot = GetMem(size);
      if (AddressOf(slot) % 16 != 0) {
        FreeSlots(slots.data(), 1000);
        return false;
      }
    }
    FreeSlots(slots.data(), 1000);
  }
  return true;
}

// ---- double free ----

// The manager refuses a double free.
bool Validate15(TMMValidation&) {
  void* p = GetMem(10);
  FreeMem(p);
  return SecondFreeRefused(p);
}

// The manager refuses a double free every time, and never hands one block out twice.
bool Validate16(TMMValidation&) {
  for (int n = 0; n < 1000; ++n) {
    try {
      void* p = GetMem(128);
      FreeMem(p);
      if (!SecondFreeRefused(p)) return false;
    } catch (...) {
      // the refusal itself is expected
    }
    void* a = GetMem(128);
    void* b = GetMem(128);
    if (a == b) return false;
    FreeMem(a);
    FreeMem(b);
  }
  return true;
}

// ---- self-describing blocks ----

// Many blocks of random sizes keep their content: each holds its size in 32-bit
// words in its first word and the low 32 bits of its own address in every other.
bool Validate19(TMMValidation&) {
  constexpr NativeInt slotCount = 100000;
  std::vector<std::uint32_t*> slots(slotCount);
  for (NativeInt r = 1; r <= 125; ++r) {
    for (NativeInt k = 1; k <= slotCount; ++k) {
      const NativeInt size = k == 1 ? r * 1048576 + 4 : Random(2499) + 4;
      if (size < 4) throw EQuillbarError("To small block allocated");
      if (!AddressSpaceFree(static_cast<std::uint64_t>(size))) continue;
      void* p = GetMem(size);
      if (AddressOf(p) % 4 != 0) return false;
      auto* words = static_cast<std::uint32_t*>(p);
      slots[k - 1] = words;
      const NativeInt w = size / 4;
      words[0] = static_cast<std::uint32_t>(w);
      for (NativeInt i = 1; i < w; ++i) words[i] = static_cast<std::uint32_t>(AddressOf(p));
    }
    for (std::uint32_t* words : slots) {
      if (words == nullptr) continue;
      const std::uint32_t w = words[0];
      for (std::uint32_t i = 1; i < w; ++i)
        if (words[i] != static_cast<std::uint32_t>(AddressOf(words))) return false;
    }
    for (std::uint32_t*& words : slots) {
      FreeMem(words);
      words = nullptr;
    }
  }
  return true;
}

// ---- content across growth and shrink ----

// Small content survives growing to 1 MiB and shrinking back, in place or moved.
bool Validate21(TMMValidation&) {
  TByteArray a;
  for (NativeInt s = 1; s <= 100; ++s) {
    for (NativeInt b = 1048576; b <= 1048676; ++b) {
      if (!AddressSpaceFree(static_cast<std::uint64_t>(s + b))) continue;
      a.SetLength(s);
      std::memset(&a[0], 224, static_cast<std::size_t>(s));
      a.SetLength(b);
      if (!BytesAre(a, s, 224)) return false;
      a.SetLength(s);
      if (!BytesAre(a, s, 224)) return false;
    }
  }
  return true;
}

// Content survives doubling growth up to 50 MiB, and the array stays 4-byte aligned.
bool Validate22(TMMValidation&) {
  TByteArray a;
  a.SetLength(1);
  a[0] = 255;
  NativeInt valid = 1;
  for (NativeInt s = 5; s <= 52428800; s *= 2) {
    if (!AddressSpaceFree(static_cast<std::uint64_t>(s))) continue;
    a.SetLength(s);
    if (!BytesAre(a, valid, 255)) return false;
    if (AddressOf(&a[0]) % 4 != 0) return false;
    std::memset(&a[valid], 255, static_cast<std::size_t>(s - valid));
    valid = s;
  }
  a.SetLength(0);
  return true;
}

// An array shrinking by 5 % a step while 10000 strings grow and are emptied at random.
// When the array cannot be created for lack of address space, the check passes.
bool Validate26(TMMValidation&) {
  const std::uint64_t free = AvailableAddressSpaceBytes();
  constexpr NativeInt n = 52428800;
  constexpr NativeInt stringCount = 10000;
  TCardinalArray a;
  std::vector<TString> strings(stringCount);
  double x = n;
  if (free < static_cast<std::uint64_t>(n)) return true;
  a.SetLength(n);
  for (NativeInt k = 0; k < n; ++k) a[k] = static_cast<std::uint32_t>(k);
  for (NativeInt c = 0; c <= 1999; ++c) {
    if (c % 5 == 0) strings[Random(stringCount)].Release();
    strings[c % stringCount].Append(LetterA);
    x *= 0.95;
    const NativeInt m = std::max<NativeInt>(RoundHalfEven(x), 1);
    a.SetLength(m);
    if (!ElementsCountUp(a, m)) return false;
    if (!AllCharactersAre(strings.data(), stringCount, 'A')) return false;
  }
  return true;
}

// ---- address-space creep ----

// A second pass of a million growing blocks leaves no less address space than the first.
bool Validate24(TMMValidation&) {
  std::int64_t freeAfterPass[2];
  for (std::int64_t& freeAfter : freeAfterPass) {
    TDynArray<void*> blocks;
    blocks.SetLength(1000000);
    double x = 1.0;
    for (NativeInt e = 0; e < blocks.Length(); ++e) {
      x += 0.001;
      blocks[e] = GetMem(RoundHalfEven(x));
    }
    for (NativeInt e = 0; e < blocks.Length(); ++e) FreeMem(blocks[e]);
    blocks.SetLength(0);
    for (int second = 0; second < 10; ++second) Sleep(1000);
    freeAfter = static_cast<std::int64_t>(AvailableAddressSpaceBytes());
  }
  return freeAfterPass[1] >= freeAfterPass[0] - 102400;
}
