// The dynamic array's memory-manager traffic.
#include <gtest/gtest.h>
#include <malloc.h>

#include <cstring>

#include "framework/DynamicArray.h"
#include "platform/Errors.h"
#include "tests/support/RecordingMemoryManager.h"

// A block is 8 bytes of header plus the elements, which fixes both sizes: 100 * 4 + 8 = 408 for
// the first SetLength and 10 * 4 + 8 = 48 for the second.
TEST(DynamicArray, GrowFromEmptyIsReallocOfNullThenShrink) {
  TRecordingMemoryManager mm;
  TDynArray<std::int32_t> a;
  a.SetLength(100);
  for (NativeInt i = 0; i < 100; ++i) EXPECT_EQ(a[i], 0);
  a.SetLength(10);
  auto calls = mm.Calls();
  // The hundred reads in between add no call, so the two SetLength calls account for the whole
  // log.
  ASSERT_EQ(calls.size(), 2u);
  // ReallocMem of a null block is the manager's allocate.
  EXPECT_EQ(calls[0].Kind, TMMCallKind::Allocate);
  EXPECT_EQ(calls[0].Size, 408u);
  EXPECT_EQ(calls[1].Kind, TMMCallKind::Resize);
  EXPECT_EQ(calls[1].Size, 48u);
  EXPECT_EQ(a.Length(), 10);
  EXPECT_EQ(a.High(), 9);
}

TEST(DynamicArray, GrowZeroFillsOnlyNewElements) {
  TDynArray<std::int32_t> a;
  a.SetLength(2);
  a[0] = 7;
  a[1] = 8;
  a.SetLength(4);
  EXPECT_EQ(a[0], 7);
  EXPECT_EQ(a[1], 8);
  EXPECT_EQ(a[2], 0);
  EXPECT_EQ(a[3], 0);
}

TEST(DynamicArray, SharedArrayGetsNewBlockFromGetMem) {
  TDynArray<std::int32_t> a, b;
  a.SetLength(4);
  a[3] = 42;
  b.ShareFrom(a);
  ASSERT_EQ(a.RefCount(), 2);
  // The lengths shrink, keep and grow the shared array. Each must leave the shared block for a new
  // one, even 4, where the length does not change; the sizes are 16, 24 and 44 bytes.
  for (NativeInt n : {2, 4, 9}) {
    TDynArray<std::int32_t> c;
    c.ShareFrom(a);
    // Created after ShareFrom, so that the log holds only what SetLength does.
    TRecordingMemoryManager mm;
    c.SetLength(n);
    auto calls = mm.Calls();
    ASSERT_EQ(calls.size(), 1u) << n;
    EXPECT_EQ(calls[0].Kind, TMMCallKind::Allocate) << n;
    EXPECT_EQ(calls[0].Size, static_cast<NativeUInt>(n * 4 + 8)) << n;
    EXPECT_EQ(c.RefCount(), 1);
    // With n == 2 there is no element 3 to look at.
    if (n == 4 || n == 9) {
      EXPECT_EQ(c[3], 42);
    }
  }
  // Each c raised the count to 3 and gave its reference back when SetLength moved it to a block of
  // its own.
  EXPECT_EQ(a.RefCount(), 2);
}

TEST(DynamicArray, StringElementsAreSizedAsPointersAndReleased) {
  TRecordingMemoryManager mm;
  {
    TDynArray<TString> a;
    a.SetLength(3);
    a[0].SetLength(1);
    a[2].SetLength(2);
    a.SetLength(1);  // releases element 2 before the resize
    auto calls = mm.Calls();
    // The array block, the strings in elements 0 and 2, the free of element 2, then the resize.
    // Element 1 was never given a length, so it owns no block and dropping it makes no call.
    ASSERT_EQ(calls.size(), 5u);
    EXPECT_EQ(calls[0].Size, 3 * sizeof(void*) + 8);
    EXPECT_EQ(calls[3].Kind, TMMCallKind::Free);
    EXPECT_EQ(calls[4].Kind, TMMCallKind::Resize);
    EXPECT_EQ(calls[4].Size, sizeof(void*) + 8);
  }
  // Clear at the end frees element 0, then the block.
  auto calls = mm.Calls();
  ASSERT_EQ(calls.size(), 7u);
  EXPECT_EQ(calls[5].Kind, TMMCallKind::Free);
  EXPECT_EQ(calls[6].Kind, TMMCallKind::Free);
}

TEST(DynamicArray, SharedStringArrayCopiesReferences) {
  TDynArray<TString> a, b;
  a.SetLength(2);
  a[1].SetLength(3);
  b.ShareFrom(a);
  // The length stays 2, yet b leaves the shared block. The string itself is not duplicated: both
  // arrays point at the same characters and its count goes from 1 to 2.
  b.SetLength(2);
  EXPECT_EQ(a[1].Data(), b[1].Data());
  EXPECT_EQ(a[1].RefCount(), 2);
}

TEST(DynamicArray, SeveralDimensionsOuterFirstThenEachElement) {
  TRecordingMemoryManager mm;
  TDynArray<TDynArray<double>> grid;
  // The outer block holds two pointers; each inner one holds three doubles, 3 * 8 + 8 = 32 bytes.
  grid.SetLength(2, 3);
  auto calls = mm.Calls();
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0].Size, 2 * sizeof(void*) + 8);
  EXPECT_EQ(calls[1].Size, 3 * 8 + 8u);
  EXPECT_EQ(calls[2].Size, 3 * 8 + 8u);
  EXPECT_EQ(grid[1].Length(), 3);
}

TEST(DynamicArray, RangeErrorsAndEmptyArray) {
  TDynArray<std::int32_t> a;
  EXPECT_EQ(a.Length(), 0);
  EXPECT_EQ(a.High(), -1);
  EXPECT_THROW(a.SetLength(-1), ERangeError);
  // The byte size would not fit: on a 64-bit target (2^62 - 1) * 4 + 8 wraps round to 4, so the
  // length has to be refused before any allocation.
  EXPECT_THROW(a.SetLength(INTPTR_MAX / 2), ERangeError);
  TRecordingMemoryManager mm;
  a.SetLength(0);
  a.Clear();
  EXPECT_EQ(mm.CallCount(), 0u);
}

namespace {

constexpr unsigned char Dirt = 0xA5;
constexpr unsigned char Kept = 0x11;

// Hands out blocks full of dirt, and resizes into a fresh dirty block, so that a new
// element that growth does not zero shows.
class TDirtyBlocksManager : public TRecordingMemoryManager {
 public:
  void* DoAllocate(NativeUInt size) override {
    void* p = TRecordingMemoryManager::DoAllocate(size);
    if (p != nullptr) std::memset(p, Dirt, size);
    return p;
  }
  void* DoResize(void* p, NativeUInt size) override {
    // The virtual DoAllocate fills the whole new block with dirt before the old contents are
    // copied over its start.
    void* fresh = DoAllocate(size);
    if (fresh == nullptr) return nullptr;
    const std::size_t old = malloc_usable_size(p);
    // The usable size can exceed what was asked for, and a shrinking resize has less room than the
    // old block, so the smaller of the two bounds the copy.
    std::memcpy(fresh, p, old < size ? old : size);
    TRecordingMemoryManager::DoFree(p);
    return fresh;
  }
};

// An array of bytes has alignment 1 and no padding, so sizeof is exactly Size, odd sizes included.
template <std::size_t Size>
struct TBytes {
  unsigned char Byte[Size];
};

// Grows an array of three kept elements by each count; every byte of the new
// elements must be zero and the kept ones untouched.
template <class T>
void ExpectGrowthZeroesNewElements() {
  for (NativeInt added : {1, 2, 3, 4, 5, 7, 8, 9, 16, 17, 33, 100}) {
    TDirtyBlocksManager mm;
    TDynArray<T> a;
    a.SetLength(3);
    std::memset(static_cast<void*>(a.Data()), Kept, 3 * sizeof(T));
    a.SetLength(3 + added);
    const auto* bytes = reinterpret_cast<const unsigned char*>(a.Data());
    // A failed ASSERT returns from this helper only; the calling test goes on with its next
    // element type.
    for (std::size_t i = 0; i < 3 * sizeof(T); ++i) ASSERT_EQ(bytes[i], Kept) << sizeof(T) << "+" << added;
    for (std::size_t i = 3 * sizeof(T); i < (3 + added) * sizeof(T); ++i)
      ASSERT_EQ(bytes[i], 0) << "element size " << sizeof(T) << ", " << added << " added, byte " << i;
  }
}

}  // namespace

TEST(DynamicArray, GrowthZeroesEveryNewByteWhateverTheBlockHeld) {
  ExpectGrowthZeroesNewElements<std::uint8_t>();
  ExpectGrowthZeroesNewElements<std::int16_t>();
  ExpectGrowthZeroesNewElements<TBytes<3>>();
  ExpectGrowthZeroesNewElements<std::int32_t>();
  ExpectGrowthZeroesNewElements<std::int64_t>();
  ExpectGrowthZeroesNewElements<TBytes<12>>();
  ExpectGrowthZeroesNewElements<TBytes<24>>();
  ExpectGrowthZeroesNewElements<TBytes<40>>();
}
