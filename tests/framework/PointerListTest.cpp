// The pointer list's traffic: growth steps, count setting, freeing, and the sort.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "framework/PointerList.h"
#include "framework/Random.h"
#include "tests/support/RecordingMemoryManager.h"

TEST(PointerList, GrowsByFourThenSixteenThenAQuarter) {
  TRecordingMemoryManager mm;
  // The object's own block comes from the memory manager too, which is why sizeof(TList) heads the
  // expected sizes.
  auto* list = new TList;
  for (NativeInt i = 0; i < 200; ++i) list->Add(reinterpret_cast<void*>(i));
  std::vector<NativeUInt> sizes;
  for (const TMMCall& c : mm.Calls()) sizes.push_back(c.Size);
  // The object, then the item array at 4, 8, 12, 28, 44, 60, 76, 95, 118, 147, 183, 228 items.
  const NativeUInt p = sizeof(void*);
  // After the steps of four and sixteen, growth adds a quarter rounded down: 76 + 19 = 95, 95 + 23
  // = 118, 118 + 29 = 147, 147 + 36 = 183, 183 + 45 = 228.
  const std::vector<NativeUInt> expected = {sizeof(TList), 4 * p, 8 * p, 12 * p, 28 * p, 44 * p, 60 * p,
                                            76 * p, 95 * p, 118 * p, 147 * p, 183 * p, 228 * p};
  EXPECT_EQ(sizes, expected);
  EXPECT_EQ(mm.Calls()[1].Kind, TMMCallKind::Allocate);  // ReallocMem of a null array
  for (NativeInt i = 0; i < 200; ++i) ASSERT_EQ(list->Get(i), reinterpret_cast<void*>(i));
  // Emptying the log lets the deletion be judged without the growth calls.
  mm.Clear();
  list->Delete(0);
  EXPECT_EQ(list->Get(0), reinterpret_cast<void*>(1));
  EXPECT_EQ(list->Count(), 199);
  EXPECT_EQ(mm.CallCount(), 0u);  // never shrinks
  delete list;
  auto calls = mm.Calls();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].Kind, TMMCallKind::Free);  // the item array, ReallocMem to 0
  EXPECT_EQ(calls[1].Kind, TMMCallKind::Free);  // the object
}

TEST(PointerList, SetCountAllocatesExactlyAndZeroFills) {
  TRecordingMemoryManager mm;
  std::unique_ptr<TList> list(new TList);
  list->SetCount(500);
  auto calls = mm.Calls();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[1].Kind, TMMCallKind::Allocate);
  // Exactly 500 items, with none of the spare capacity that growing through Add leaves.
  EXPECT_EQ(calls[1].Size, 500 * sizeof(void*));
  for (NativeInt i = 0; i < 500; ++i) ASSERT_EQ(list->Get(i), nullptr);
  list->Put(3, list.get());
  EXPECT_EQ(list->Get(3), list.get());
  EXPECT_EQ(mm.CallCount(), 2u);
}

namespace {

// The difference is narrowed to int, which holds for the values below 100 sorted here but not for
// arbitrary addresses.
int CompareValues(void* a, void* b) {
  return static_cast<int>(reinterpret_cast<NativeInt>(a) - reinterpret_cast<NativeInt>(b));
}

}  // namespace

TEST(PointerList, SortOrdersWithoutAllocating) {
  for (NativeInt n : {0, 1, 2, 3, 17, 500, 1500}) {
    std::unique_ptr<TList> list(new TList);
    list->SetCount(n);
    ResetRandom();
    // Draws below 100 guarantee many duplicates in the lists of 500 and 1500, so equal items are
    // sorted as well.
    for (NativeInt i = 0; i < n; ++i) list->Put(i, reinterpret_cast<void*>(static_cast<NativeInt>(Random(100))));
    std::vector<void*> expected(list->List(), list->List() + n);
    std::sort(expected.begin(), expected.end());
    // Started after the expected order is ready, so only Sort can add a call.
    TRecordingMemoryManager mm;
    list->Sort(&CompareValues);
    EXPECT_EQ(mm.CallCount(), 0u);
    EXPECT_EQ(std::vector<void*>(list->List(), list->List() + n), expected) << n;
  }
}
