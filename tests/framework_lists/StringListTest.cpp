// The string list's traffic: growth of the item array, references instead of copies,
// deleting items, clearing and destroying; and the growth rule shared with the
// pointer list.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "framework/PointerList.h"
#include "framework/StringList.h"
#include "platform/Errors.h"
#include "tests/support/RecordingMemoryManager.h"

namespace {

// With 8-byte pointers an item takes 16 bytes, so a capacity of 4 is recorded as a request of 64
// bytes.
const NativeUInt ItemSize = 2 * sizeof(void*);  // a string and an object

// The returned string is the first holder of a block of its own, so the reference counts checked
// below start at 1. The copy takes the strlen bytes and leaves out the terminator of text.
TString HeapString(const char* text) {
  TString s = TString::New(static_cast<NativeInt>(std::strlen(text)));
  std::memcpy(s.Data(), text, std::strlen(text));
  return s;
}

// Keeps the order of the calls and drops allocations and resizes; a test that must rule those out
// compares the call count as well.
std::vector<void*> FreedBlocks(const TRecordingMemoryManager& mm) {
  std::vector<void*> freed;
  for (const TMMCall& c : mm.Calls())
    if (c.Kind == TMMCallKind::Free) freed.push_back(c.In);
  return freed;
}

}  // namespace

// One step of growth: a list whose capacity is From takes To as its next capacity.
struct TGrowthRow {
  NativeInt From, To;
};

// GoogleTest finds this overload through the row's namespace and names a failing row by its start
// capacity instead of dumping its bytes.
void PrintTo(const TGrowthRow& row, std::ostream* os) { *os << "from " << row.From; }

class ListGrowth : public testing::TestWithParam<TGrowthRow> {};

TEST_P(ListGrowth, FourThenSixteenThenAQuarter) {
  EXPECT_EQ(GrownListCapacity(GetParam().From), GetParam().To);
}

// The rows lie on both sides of each change of step: 4 is added at 8, 16 at 12 and a quarter above
// 64, rounded down, so 76 + 19 = 95 and 1695 + 423 = 2118. From 64 and 65 the step is 16 either
// way, so only the larger rows tell a quarter from a fixed 16.
INSTANTIATE_TEST_SUITE_P(Capacities, ListGrowth,
                         testing::Values(TGrowthRow{0, 4}, TGrowthRow{4, 8}, TGrowthRow{8, 12},
                                         TGrowthRow{12, 28}, TGrowthRow{60, 76}, TGrowthRow{64, 80},
                                         TGrowthRow{65, 81}, TGrowthRow{76, 95}, TGrowthRow{1695, 2118}));

TEST(StringList, ItemArrayGrowsByThePointerListRule) {
  // Made before the recorder, so the string's own block is not among the sizes and the list object
  // comes first.
  TString s = HeapString("x");
  TRecordingMemoryManager mm;
  auto* list = new TStringList;
  for (int i = 0; i < 100; ++i) list->Add(s);
  const auto calls = mm.Calls();
  std::vector<NativeUInt> sizes;
  for (const TMMCall& c : calls) sizes.push_back(c.Size);
  // The object, then the item array at 4, 8, 12, 28, 44, 60, 76, 95 and 118 items.
  const std::vector<NativeUInt> expected = {sizeof(TStringList), 4 * ItemSize,  8 * ItemSize,
                                            12 * ItemSize,       28 * ItemSize, 44 * ItemSize,
                                            60 * ItemSize,       76 * ItemSize, 95 * ItemSize,
                                            118 * ItemSize};
  EXPECT_EQ(sizes, expected);
  EXPECT_EQ(calls[1].Kind, TMMCallKind::Allocate);  // ReallocMem of a null array
  for (std::size_t i = 2; i < calls.size(); ++i) EXPECT_EQ(calls[i].Kind, TMMCallKind::Resize);
  EXPECT_EQ(list->Count(), 100);
  EXPECT_EQ(list->Capacity(), 118);
  // One reference for each of the 100 items and one for s; deleting the list must give back
  // exactly those 100.
  EXPECT_EQ(s.RefCount(), 101);
  delete list;
  EXPECT_EQ(s.RefCount(), 1);
}

TEST(StringList, AddingAHeapStringStoresAReference) {
  TString s = HeapString("abc");
  std::unique_ptr<TStringList> list(new TStringList);
  list->Add(s);  // the first add allocates the item array
  TRecordingMemoryManager mm;
  TObject marker;
  // The second item fits in the capacity of 4 left by the first add, so a recorded call could only
  // come from copying the string.
  EXPECT_EQ(list->AddObject(s, &marker), 1);
  EXPECT_EQ(mm.CallCount(), 0u);
  EXPECT_EQ(list->Strings(1).Data(), s.Data());
  EXPECT_EQ(list->Objects(1), &marker);
  EXPECT_EQ(list->Objects(0), nullptr);
  // Held by s and by both items.
  EXPECT_EQ(s.RefCount(), 3);
}

TEST(StringList, AddingAConstantStoresAHeapCopy) {
  static constexpr TStringLiteral Hello("Hello");
  const TString constant(Hello);
  std::unique_ptr<TStringList> list(new TStringList);
  // This add takes the item array and its own copy of the text before recording starts, which
  // leaves the copy as the only call of the second add.
  list->Add(constant);
  TRecordingMemoryManager mm;
  list->Add(constant);
  const auto calls = mm.Calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].Kind, TMMCallKind::Allocate);
  EXPECT_EQ(calls[0].Size, 14u);  // New(5)
  const TString& stored = list->Strings(1);
  EXPECT_NE(stored.Data(), constant.Data());
  EXPECT_EQ(stored.RefCount(), 1);
  EXPECT_EQ(std::string(stored.Data(), 5), "Hello");
}

TEST(StringList, DeleteReleasesTheStringAndMovesTheRestDown) {
  std::unique_ptr<TStringList> list(new TStringList);
  TString kept = HeapString("kept");
  TObject objects[5];
  // Five items take the capacity from 4 to 8. Item 3 shares its string with kept, while the others
  // are held by the list alone once s leaves scope, so the two deletions below cover both the
  // freeing and the sharing case.
  for (int i = 0; i < 5; ++i) {
    TString s = HeapString(i == 2 ? "two" : "other");
    list->AddObject(i == 3 ? kept : s, &objects[i]);
  }
  const void* onlyInList = list->Strings(2).Block();
  TRecordingMemoryManager mm;
  list->Delete(2);  // held by the list alone: freed
  auto calls = mm.Calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].Kind, TMMCallKind::Free);
  EXPECT_EQ(calls[0].In, onlyInList);
  ASSERT_EQ(list->Count(), 4);
  EXPECT_EQ(list->Capacity(), 8);  // never shrinks
  // Item 3 has moved to index 2 with its string and its object together; the string moves by its
  // pointer, without a new block.
  EXPECT_EQ(list->Strings(2).Data(), kept.Data());
  EXPECT_EQ(list->Objects(2), &objects[3]);
  EXPECT_EQ(list->Objects(3), &objects[4]);
  mm.Clear();
  list->Delete(2);  // still referred to by kept: no call
  EXPECT_EQ(mm.CallCount(), 0u);
  EXPECT_EQ(kept.RefCount(), 1);
  // Items 0, 1 and 4 are left here, so this removes the former item 4 and the first two must stay
  // untouched.
  list->Delete(list->Count() - 1);  // the last item: nothing to move
  ASSERT_EQ(list->Count(), 2);
  EXPECT_EQ(list->Objects(1), &objects[1]);
}

TEST(StringList, BadIndicesRaiseTheRangeErrorAndChangeNothing) {
  std::unique_ptr<TStringList> list(new TStringList);
  TString s = HeapString("s");
  list->Add(s);
  TRecordingMemoryManager mm;
  // With one item, index 1 equals the count and is the first one past the end; -1 checks that a
  // negative index is refused too.
  for (NativeInt index : {NativeInt(-1), NativeInt(1), NativeInt(1000)}) {
    EXPECT_THROW(list->Delete(index), ERangeError) << index;
    EXPECT_THROW(list->Strings(index), ERangeError) << index;
    EXPECT_THROW(list->Objects(index), ERangeError) << index;
  }
  EXPECT_EQ(mm.CallCount(), 0u);
  EXPECT_EQ(list->Count(), 1);
  EXPECT_EQ(s.RefCount(), 2);
}

TEST(StringList, DestroyingReleasesTheStringsFirstToLastThenTheArrayThenTheObject) {
  TRecordingMemoryManager mm;
  auto* list = new TStringList;
  std::vector<void*> strings;
  // Each s ends with its pass of the loop, so the list is the last holder of all six strings and
  // must free them itself.
  for (int i = 0; i < 6; ++i) {
    TString s = HeapString("item");
    strings.push_back(s.Block());
    list->Add(s);
  }
  void* array = mm.Calls()[1].Out;
  // Six items exceed the first capacity of 4, so the fifth add resizes the array to 8 and the Out
  // of the last Resize is the block that the destructor frees. Keep more than four items here, as
  // the search relies on that Resize.
  for (std::size_t i = 2; i < mm.Calls().size(); ++i)
    if (mm.Calls()[i].Kind == TMMCallKind::Resize) array = mm.Calls()[i].Out;
  mm.Clear();
  // The address is kept before the delete, since the pointer may not be used after it.
  void* object = list;
  delete list;
  std::vector<void*> expected = strings;
  expected.push_back(array);
  expected.push_back(object);
  EXPECT_EQ(FreedBlocks(mm), expected);
  // The list of freed blocks leaves out other kinds of call; equal counts show that destroying
  // makes none.
  EXPECT_EQ(mm.CallCount(), expected.size());
}

TEST(StringList, AnEmptyListCostsOnlyItsObjectBlock) {
  TRecordingMemoryManager mm;
  // The item array is not allocated until the first add, so only the object's own block is taken
  // and given back.
  delete new TStringList;
  const auto calls = mm.Calls();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].Kind, TMMCallKind::Allocate);
  EXPECT_EQ(calls[0].Size, sizeof(TStringList));
  EXPECT_EQ(calls[1].Kind, TMMCallKind::Free);
  EXPECT_EQ(calls[1].In, calls[0].Out);
}

TEST(StringList, ClearFreesTheArrayAndTheListGrowsAfreshAfterIt) {
  std::unique_ptr<TStringList> list(new TStringList);
  TString s = HeapString("s");
  // Ten adds bring the capacity to 12, so the request for 4 items after Clear shows that the old
  // capacity is forgotten.
  for (int i = 0; i < 10; ++i) list->Add(s);
  TRecordingMemoryManager mm;
  list->Clear();
  ASSERT_EQ(mm.CallCount(), 1u);  // the item array only: s keeps its string
  EXPECT_EQ(mm.Calls()[0].Kind, TMMCallKind::Free);
  EXPECT_EQ(list->Count(), 0);
  EXPECT_EQ(list->Capacity(), 0);
  EXPECT_EQ(s.RefCount(), 1);
  mm.Clear();
  list->Add(s);
  ASSERT_EQ(mm.CallCount(), 1u);
  EXPECT_EQ(mm.Calls()[0].Kind, TMMCallKind::Allocate);
  EXPECT_EQ(mm.Calls()[0].Size, 4 * ItemSize);
}
