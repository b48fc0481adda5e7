// The dynamic array's memory-manager traffic.
#include <gtest/gtest.h>

#include "framework/DynamicArray.h"
#include "platform/Errors.h"
#include "tests/support/RecordingMemoryManager.h"

TEST(DynamicArray, GrowFromEmptyIsReallocOfNullThenShrink) {
  TRecordingMemoryManager mm;
  TDynArray<std::int32_t> a;
  a.SetLength(100);
  for (NativeInt i = 0; i < 100; ++i) EXPECT_EQ(a[i], 0);
  a.SetLength(10);
  auto calls = mm.Calls();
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
  for (NativeInt n : {2, 4, 9}) {
    TDynArray<std::int32_t> c;
    c.ShareFrom(a);
    TRecordingMemoryManager mm;
    c.SetLength(n);
    auto calls = mm.Calls();
    ASSERT_EQ(calls.size(), 1u) << n;
    EXPECT_EQ(calls[0].Kind, TMMCallKind::Allocate) << n;
    EXPECT_EQ(calls[0].Size, static_cast<NativeUInt>(n * 4 + 8)) << n;
    EXPECT_EQ(c.RefCount(), 1);
    if (n == 4 || n == 9) EXPECT_EQ(c[3], 42);
  }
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
  b.SetLength(2);
  EXPECT_EQ(a[1].Data(), b[1].Data());
  EXPECT_EQ(a[1].RefCount(), 2);
}

TEST(DynamicArray, SeveralDimensionsOuterFirstThenEachElement) {
  TRecordingMemoryManager mm;
  TDynArray<TDynArray<double>> grid;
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
  EXPECT_THROW(a.SetLength(INTPTR_MAX / 2), ERangeError);
  TRecordingMemoryManager mm;
  a.SetLength(0);
  a.Clear();
  EXPECT_EQ(mm.CallCount(), 0u);
}
