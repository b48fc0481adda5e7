// The exact memory-manager calls of the validations, counted through the table.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <vector>

#include "framework/Random.h"
#include "tests/validation/FaultyMemoryManagers.h"
#include "validation/MMValidation.h"
#include "validation/ValidationProcedures.h"

namespace {

// Runs the procedure in this process, not in a child, since only calls made here reach the table.
// The test must therefore create its table before it calls this.
bool RunNamed(const char* name) {
  TMMValidation validation;
  return RunValidationProcedure(validation, FindValidationProcedure(name));
}

// An allocation takes no block, so In stays at its null default. For a free, the size to expect is
// 0 and In is the block returned by an earlier call.
void ExpectCall(const TMMCall& call, TMMCallKind kind, NativeUInt size, void* in = nullptr) {
  EXPECT_EQ(call.Kind, kind);
  EXPECT_EQ(call.Size, size);
  EXPECT_EQ(call.In, in);
}

// Refused allocations are included, since they are recorded with their size too. Zeroed
// allocations are a kind of their own and are left out.
std::vector<NativeUInt> AllocationSizes(const std::vector<TMMCall>& calls) {
  std::vector<NativeUInt> sizes;
  for (const TMMCall& call : calls)
    if (call.Kind == TMMCallKind::Allocate) sizes.push_back(call.Size);
  return sizes;
}

// ---- plain allocations ----

struct TOneArrayCase {
  const char* Validation;
  // Validate1 asks for a single byte, for example, and so is seen here as a block of 9.
  NativeUInt BlockSize;  // elements + the 8-byte header
};

void PrintTo(const TOneArrayCase& c, std::ostream* os) { *os << c.Validation; }

class OneArrayTraffic : public testing::TestWithParam<TOneArrayCase> {};

// Two calls in all also means that the array is neither resized nor copied on the way.
TEST_P(OneArrayTraffic, OneBlockAllocatedAndFreed) {
  TRecordingMemoryManager table;
  ASSERT_TRUE(RunNamed(GetParam().Validation));
  const auto calls = table.Calls();
  ASSERT_EQ(calls.size(), 2u);
  ExpectCall(calls[0], TMMCallKind::Allocate, GetParam().BlockSize);
  ExpectCall(calls[1], TMMCallKind::Free, 0, calls[0].Out);
}

INSTANTIATE_TEST_SUITE_P(Plain, OneArrayTraffic,
                         testing::Values(TOneArrayCase{"Validate1", 9}, TOneArrayCase{"Validate10", 1000008},
                                         TOneArrayCase{"Validate17", 256000008}));

// The request has to arrive as AllocateZeroed: a plain allocation followed by a fill would show
// another kind. There is no header here, the size is exactly 32000.
TEST(ValidationTraffic, ZeroFilledBlockIsFreedAfterTheScan) {
  TRecordingMemoryManager table;
  ASSERT_TRUE(RunNamed("Validate4"));
  const auto calls = table.Calls();
  ASSERT_EQ(calls.size(), 2u);
  ExpectCall(calls[0], TMMCallKind::AllocateZeroed, 32000);
  ExpectCall(calls[1], TMMCallKind::Free, 0, calls[0].Out);
}

// The history before Validate3 and Validate4: forty blocks of each size they will
// request, each filled with a byte that is not 0, then all freed.
struct THistoryCase {
  const char* Validation;
  std::vector<NativeUInt> Sizes;
};

void PrintTo(const THistoryCase& c, std::ostream* out) { *out << c.Validation; }

class HeapHistoryTraffic : public testing::TestWithParam<THistoryCase> {};

// Counts the freed blocks whose every byte was 0xA5.
class TFillCheckingMemoryManager : public TRecordingMemoryManager {
 public:
  // Remembers the size under the block's address, because the free that comes later passes only
  // the pointer.
  void* DoAllocate(NativeUInt size) override {
    void* p = TRecordingMemoryManager::DoAllocate(size);
    sizes_[p] = size;
    return p;
  }
  // The bytes have to be inspected before the base class frees the block, as they may not be read
  // afterwards. The size entry is removed too, because the same address can be handed out again
  // for a block of another size.
  int DoFree(void* p) override {
    const auto* bytes = static_cast<const unsigned char*>(p);
    if (std::all_of(bytes, bytes + sizes_[p], [](unsigned char b) { return b == 0xA5; })) ++filled_;
    sizes_.erase(p);
    return TRecordingMemoryManager::DoFree(p);
  }
  std::size_t FilledBlocksFreed() const { return filled_; }

 private:
  std::map<void*, NativeUInt> sizes_;
  std::size_t filled_ = 0;
};

// Each size takes 80 consecutive calls, 40 allocations and then 40 frees in the same order. For
// Validate3 with its sizes 9 and 10 that makes 160 calls: the blocks of 10 bytes are allocated
// from index 80 and freed from index 120, and 80 filled blocks are counted at the end.
TEST_P(HeapHistoryTraffic, FortyDirtyBlocksOfEachSizeAreFreed) {
  const THistoryCase& c = GetParam();
  const TValidationStep* step = FindValidationStep(c.Validation);
  ASSERT_NE(step, nullptr);
  ASSERT_NE(step->PrepareHeap, nullptr);
  TFillCheckingMemoryManager table;
  // Only the preparation is called, not the validation, so the record holds nothing but the
  // history.
  step->PrepareHeap();
  const auto calls = table.Calls();
  ASSERT_EQ(calls.size(), 80 * c.Sizes.size());
  for (std::size_t s = 0; s < c.Sizes.size(); ++s) {
    for (std::size_t k = 0; k < 40; ++k) {
      ExpectCall(calls[80 * s + k], TMMCallKind::Allocate, c.Sizes[s]);
      ExpectCall(calls[80 * s + 40 + k], TMMCallKind::Free, 0, calls[80 * s + k].Out);
    }
  }
  EXPECT_EQ(table.FilledBlocksFreed(), 40 * c.Sizes.size());
}

INSTANTIATE_TEST_SUITE_P(History, HeapHistoryTraffic,
                         testing::Values(THistoryCase{"Validate3", {9, 10}}, THistoryCase{"Validate4", {32000}}),
                         [](const auto& info) { return std::string(info.param.Validation); });

// Only those two depend on what the heap held before: the others write what they read.
TEST(ValidationTraffic, NoOtherStepPreparesTheHeap) {
  // Both lists are walked, so a step added later with a preparation of its own fails here until it
  // is named as an exception.
  for (const auto* list : {&NormalValidationList(), &ExtraValidationList()})
    for (const TValidationStep& step : *list)
      if (std::string(step.Name) != "Validate3" && std::string(step.Name) != "Validate4") {
        EXPECT_EQ(step.PrepareHeap, nullptr) << step.Name;
      }
}

// 400000 calls are 200000 pairs, each an allocation of 40000 bytes followed directly by the free
// of that block. The checks in the loop stop at the first difference; otherwise one shift in the
// order could print hundreds of thousands of failures.
TEST(ValidationTraffic, RepeatedAllocationFreesEachBlockAtOnce) {
  TRecordingMemoryManager table;
  ASSERT_TRUE(RunNamed("Validate6"));
  const auto calls = table.Calls();
  ASSERT_EQ(calls.size(), 400000u);
  for (std::size_t i = 0; i < calls.size(); i += 2) {
    ASSERT_EQ(calls[i].Kind, TMMCallKind::Allocate);
    ASSERT_EQ(calls[i].Size, 40000u);
    ASSERT_EQ(calls[i + 1].Kind, TMMCallKind::Free);
    ASSERT_EQ(calls[i + 1].In, calls[i].Out);
  }
}

// All ten blocks are alive together before the first is freed: call 10 frees the block of call 0,
// and call 19 that of call 9.
TEST(ValidationTraffic, TenSlotsAreFilledThenFreedInSlotOrder) {
  TRecordingMemoryManager table;
  ASSERT_TRUE(RunNamed("Validate8"));
  const auto calls = table.Calls();
  ASSERT_EQ(calls.size(), 20u);
  for (std::size_t i = 0; i < 10; ++i) {
    ExpectCall(calls[i], TMMCallKind::Allocate, 2);
    ExpectCall(calls[10 + i], TMMCallKind::Free, 0, calls[i].Out);
  }
}

// ---- exhaustion ----

struct TExhaustionCase {
  const char* Validation;
  // The number of allocations that succeed before the table refuses one.
  std::size_t Limit;
  std::vector<NativeUInt> FirstSizes;  // the sizes asked for, in order
  std::size_t MarkedBlocks;            // blocks of at least 5 bytes get "A" at offset 4
};

void PrintTo(const TExhaustionCase& c, std::ostream* os) { *os << c.Validation; }

class ExhaustionTraffic : public testing::TestWithParam<TExhaustionCase> {};

// With a limit of 10 there are 21 calls: 0 to 9 succeed, 10 is refused and returns null, and 11 to
// 20 free the blocks in reverse, call 11 the block of call 9 and call 20 that of call 0. The
// validation passes because running out of memory is the end it expects.
TEST_P(ExhaustionTraffic, BlocksAreFreedLastFirstAfterTheOutOfMemoryError) {
  const TExhaustionCase& c = GetParam();
  TExhaustingMemoryManager table(c.Limit);
  ASSERT_TRUE(RunNamed(c.Validation));
  const auto calls = table.Calls();
  // limit successes, one refused allocation, then the frees
  ASSERT_EQ(calls.size(), 2 * c.Limit + 1);
  const auto sizes = AllocationSizes(calls);
  ASSERT_EQ(sizes.size(), c.Limit + 1);
  // Only the beginning is compared, so a case may list fewer sizes than were asked for, but not
  // more than the limit plus one.
  EXPECT_EQ(std::vector<NativeUInt>(sizes.begin(), sizes.begin() + static_cast<long>(c.FirstSizes.size())),
            c.FirstSizes);
  EXPECT_EQ(calls[c.Limit].Out, nullptr);
  for (std::size_t k = 0; k < c.Limit; ++k)
    ExpectCall(calls[c.Limit + 1 + k], TMMCallKind::Free, 0, calls[c.Limit - 1 - k].Out);
  EXPECT_EQ(table.FreedMarkedBlocks(), c.MarkedBlocks);
}

// Validate33 lists 21 sizes for a limit of 20, so the last 7 is the refused request. Of the 20
// blocks obtained, only those of 5, 5, 6, 6 and 7 bytes have room for a byte at offset 4, which
// gives the 5 marked blocks. In the other cases all blocks are large enough, so the count equals
// the limit.
INSTANTIATE_TEST_SUITE_P(
    Exhaustion, ExhaustionTraffic,
    testing::Values(TExhaustionCase{"Validate13", 1000, {16384, 16384}, 1000},
                    TExhaustionCase{"Validate29", 50, {163840, 163840}, 50},
                    TExhaustionCase{"Validate30", 10, {536870912, 32768, 32768}, 10},
                    TExhaustionCase{"Validate31", 10, {536870912, 24576, 24576}, 10},
                    TExhaustionCase{"Validate33", 20, {1, 1, 1, 1, 2, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7},
                                    5}));

// The limit of 30000 lies above the plan of 20001 blocks, so no request is refused. Reaching the
// end of the plan counts as a pass too, and the blocks still have to be marked and freed.
TEST(ValidationTraffic, ExhaustionWithoutAnErrorAllocatesTheWholePlan) {
  TExhaustingMemoryManager table(30000);
  ASSERT_TRUE(RunNamed("Validate29"));
  EXPECT_EQ(table.Count(TMMCallKind::Allocate), 20001u);
  EXPECT_EQ(table.Count(TMMCallKind::Free), 20001u);
  EXPECT_EQ(table.FreedMarkedBlocks(), 20001u);
}

// An error other than out of memory makes the validation fail, but the 100 blocks obtained before
// it must not be lost.
TEST(ValidationTraffic, AnotherErrorStillFreesTheBlocksObtained) {
  TFailingMemoryManager table(100);
  EXPECT_FALSE(RunNamed("Validate13"));
  // The allocation that raised the error is not recorded.
  EXPECT_EQ(table.Count(TMMCallKind::Allocate), 100u);
  EXPECT_EQ(table.Count(TMMCallKind::Free), 100u);
}

// ---- double free ----

TEST(ValidationTraffic, DoubleFreeFreesTheSameBlockTwice) {
  TDoubleFreeMemoryManager table(true);
  ASSERT_TRUE(RunNamed("Validate15"));
  const auto calls = table.Calls();
  ASSERT_EQ(calls.size(), 3u);
  ExpectCall(calls[0], TMMCallKind::Allocate, 10);
  ExpectCall(calls[1], TMMCallKind::Free, 0, calls[0].Out);
  ExpectCall(calls[2], TMMCallKind::Free, 0, calls[0].Out);
}

// 7000 calls are 1000 rounds of 7: one block is allocated and freed twice, then two more are
// allocated and freed in the order they came. Both of those are alive at the same time, the state
// in which a block wrongly listed as free twice would be handed out twice.
TEST(ValidationTraffic, RepeatedDoubleFreeChecksTwoFreshBlocksEachTime) {
  TDoubleFreeMemoryManager table(true);
  ASSERT_TRUE(RunNamed("Validate16"));
  const auto calls = table.Calls();
  ASSERT_EQ(calls.size(), 7000u);
  for (std::size_t i = 0; i < calls.size(); i += 7) {
    ExpectCall(calls[i], TMMCallKind::Allocate, 128);
    ExpectCall(calls[i + 1], TMMCallKind::Free, 0, calls[i].Out);
    ExpectCall(calls[i + 2], TMMCallKind::Free, 0, calls[i].Out);
    ExpectCall(calls[i + 3], TMMCallKind::Allocate, 128);
    ExpectCall(calls[i + 4], TMMCallKind::Allocate, 128);
    ExpectCall(calls[i + 5], TMMCallKind::Free, 0, calls[i + 3].Out);
    ExpectCall(calls[i + 6], TMMCallKind::Free, 0, calls[i + 4].Out);
  }
}

// ---- same-size resize: the first moved block ends the check ----

struct TSameSizeCase {
  const char* Validation;
  std::vector<TMMCallKind> Kinds;
  NativeUInt Size;  // of the resizes
};

void PrintTo(const TSameSizeCase& c, std::ostream* os) { *os << c.Validation; }

class SameSizeTraffic : public testing::TestWithParam<TSameSizeCase> {};

// The table moves the block on a resize, so the validation must fail, and it must still free the
// block at its new address. The chain of In and Out checks this: a free of the old address would
// not match the Out of the last resize.
TEST_P(SameSizeTraffic, MovedBlockIsFreedAndTheCheckStops) {
  const TSameSizeCase& c = GetParam();
  TMovingResizeMemoryManager table;
  EXPECT_FALSE(RunNamed(c.Validation));
  const auto calls = table.Calls();
  ASSERT_EQ(calls.size(), c.Kinds.size());
  for (std::size_t i = 0; i < calls.size(); ++i) {
    EXPECT_EQ(calls[i].Kind, c.Kinds[i]) << i;
    if (i > 0) {
      EXPECT_EQ(calls[i].In, calls[i - 1].Out) << i;  // each call takes the block of the one before
    }
    if (calls[i].Kind == TMMCallKind::Resize) {
      EXPECT_EQ(calls[i].Size, c.Size);
    }
  }
}

// Short names that keep the call sequences in the cases below readable.
constexpr TMMCallKind A = TMMCallKind::Allocate, R = TMMCallKind::Resize, F = TMMCallKind::Free;

// Validate36 and Validate38 resize twice to the same size before they stop. In Validate36 the
// block first gets a drawn size, so the first resize brings it to 1048576 and only the second asks
// for the size it already has.
INSTANTIATE_TEST_SUITE_P(SameSize, SameSizeTraffic,
                         testing::Values(TSameSizeCase{"Validate34", {A, R, F}, 1},
                                         TSameSizeCase{"Validate35", {A, R, F}, 2097152},
                                         TSameSizeCase{"Validate36", {A, R, R, F}, 1048576},
                                         TSameSizeCase{"Validate37", {A, R, F}, 1},
                                         TSameSizeCase{"Validate38", {A, R, R, F}, 1}));

// ---- the generator ----

struct TSeedResetCase {
  const char* Validation;
  std::int32_t Range;  // the first size is Random(Range) + Offset from seed 0
  NativeUInt Offset;
};

void PrintTo(const TSeedResetCase& c, std::ostream* os) { *os << c.Validation; }

class SeedResetTraffic : public testing::TestWithParam<TSeedResetCase> {};

// The expected size is drawn first, with the same generator set back to its start. The seed is
// then changed to another value, so the sizes agree only if the validation resets the generator
// itself.
TEST_P(SeedResetTraffic, FirstSizeIsDrawnFromSeedZero) {
  ResetRandom();
  const NativeUInt expected = static_cast<NativeUInt>(Random(GetParam().Range)) + GetParam().Offset;
  RandSeed.store(987654321);
  TMisalignedMemoryManager table;  // misaligned and moving: the first block ends both checks
  EXPECT_FALSE(RunNamed(GetParam().Validation));
  const auto sizes = AllocationSizes(table.Calls());
  // Stops the test if nothing was allocated, because the next line reads the first element.
  ASSERT_FALSE(sizes.empty());
  EXPECT_EQ(sizes[0], expected);
}

INSTANTIATE_TEST_SUITE_P(Seed, SeedResetTraffic,
                         testing::Values(TSeedResetCase{"Validate32", 2097151, 4},
                                         TSeedResetCase{"Validate36", 1048575, 1}));

}  // namespace
