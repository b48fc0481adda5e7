// The address-space creep, block spread and linked-list benchmarks: class-level
// answers, the sizes and bytes of their first blocks, the traffic of whole runs with
// their peak samples and the order of the frees, the list that the linked-list
// benchmark builds and tears down, one object read by the walks, and the error paths.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "benchmarks/allocation/AddressSpaceCreepBenchmark.h"
#include "benchmarks/allocation/AddressSpaceCreepBenchmarkLarge.h"
#include "benchmarks/allocation/BlockSizeSpreadBenchmark.h"
#include "benchmarks/allocation/LargeBlockSpreadBenchmark.h"
#include "benchmarks/allocation/LinkedListBenchmark.h"
#include "framework/RunProtocol.h"
#include "platform/Errors.h"
#include "tests/allocation_spread/SpreadTestSupport.h"
#include "tests/support/TestSupport.h"

using namespace SpreadTest;

namespace {

// Expects an out-of-memory error from a run of the class through the run protocol,
// which shows only the run's first progress line and records nothing.
void ExpectRunOutOfMemory(const TBenchmarkClass& benchmarkClass) {
  TCollectingRunHost host;
  try {
    RunSingleBenchmark(benchmarkClass, host);
    ADD_FAILURE() << "the run completed";
  } catch (const EOutOfMemory& e) {
    EXPECT_STREQ(e.what(), "Out of memory");
  }
  EXPECT_TRUE(host.Records.empty());
  ASSERT_EQ(host.Lines.size(), 1u);
  EXPECT_NE(host.Lines[0].find(" Running Benchmark: " + benchmarkClass.GetBenchmarkName() + "..."),
            std::string::npos);
}

}  // namespace

// ---- class-level answers and construction ----

struct TAnswers {
  const TBenchmarkClass& Class;
  const char* Name;
  TBenchmarkCategory Category;
  double SpeedWeight;
  NativeInt RegistryPosition;  // 1-based
  const char* Description;
};

TEST(SpreadBenchmarks, ClassLevelAnswers) {
  const TAnswers table[] = {
      {TAddressSpaceCreepBench::Class(), "Address space creep benchmark", bmSingleThreadAllocAndFree, 0.5, 8,
       "Allocates and deallocates millions of pointers in a loop, checking that the MM address space usage "
       "does not grow unbounded.  Benchmark submitted by Aldo Brenner."},
      {TAddressSpaceCreepBenchLarge::Class(), "Address space creep (larger blocks)", bmSingleThreadAllocAndFree,
       0.5, 11,
       "Allocates and deallocates thousands of large pointers in a loop, checking that the MM address space "
       "usage does not grow unbounded.  Benchmark submitted by Aldo Brenner."},
      {TBlockSizeSpreadBench::Class(), "Block size spread benchmark", bmSingleThreadAllocAndFree, 0.5, 6,
       "Allocates millions of small objects, checking that the MM has a decent block size spread.  Benchmark "
       "submitted by Aldo Brenner."},
      {TLargeBlockSpreadBench::Class(), "Large block spread benchmark", bmSingleThreadAllocAndFree, 0.5, 9,
       "Allocates a few random sized large blocks (>64K), checking that the MM manages large blocks "
       "efficiently.  Benchmark submitted by Aldo Brenner."},
      {TLinkedListBench::Class(), "Linked-list container benchmark", bmMemoryAccessSpeed, 0.8, 29,
       "Allocates a linked list containers and then navigates back and forth through it multiple times."},
  };
  for (const TAnswers& row : table) {
    ExpectClassAnswers({&row.Class, row.Name, row.Description, row.SpeedWeight, 1.0, row.Category});
    EXPECT_EQ(FindBenchmarkByName(row.Name), row.RegistryPosition - 1) << row.Name;
  }
}

namespace {

// Hands out blocks full of stale bytes, as reused memory can be.
class TDirtyBlocks : public TCountingTraffic {
 public:
  TDirtyBlocks() : TCountingTraffic(0, false) {}

 protected:
  void AfterCall(const TRequest& request, void* out) override {
    if (request.Kind == TMMCallKind::Allocate && out != nullptr) std::memset(out, 0xA5, request.Size);
  }
};

template <class TBench>
void ExpectEmptyTable(NativeInt count) {
  SCOPED_TRACE(TBench::Class().GetBenchmarkName());
  std::unique_ptr<TBench> bench(static_cast<TBench*>(TBench::Class().Create()));
  ASSERT_EQ(TBench::BlockCount, count);
  EXPECT_GE(sizeof(TBench), count * sizeof(void*));
  for (void* block : bench->Pointers) ASSERT_EQ(block, nullptr);
}

}  // namespace

TEST(SpreadBenchmarks, ConstructionMakesOnlyTheInstanceWithAnEmptyTable) {
  TDirtyBlocks mm;
  ExpectEmptyTable<TAddressSpaceCreepBench>(1000000);
  ExpectEmptyTable<TAddressSpaceCreepBenchLarge>(10000);
  ExpectEmptyTable<TBlockSizeSpreadBench>(2000000);
  ExpectEmptyTable<TLargeBlockSpreadBench>(2000);
  std::unique_ptr<TQuillbarDEVazezmark> list(TLinkedListBench::Class().Create());
  EXPECT_EQ(sizeof(TLinkedListBench), sizeof(TQuillbarDEVazezmark));  // no fields of its own
  EXPECT_EQ(mm.Made(TMMCallKind::Allocate), 5u);  // the five instance blocks, nothing else
}

// ---- the first blocks of the table benchmarks ----

namespace {

constexpr unsigned char Untouched = 0x5A;

// The value the benchmark leaves at an offset of the block of table index i, or -1
// for a byte that it does not write.
using TByteRule = int (*)(std::size_t i, NativeUInt offset, NativeUInt size);

int LowByteOfIndexAtBothEnds(std::size_t i, NativeUInt offset, NativeUInt size) {
  return offset == 0 || offset == size - 1 ? static_cast<int>(i % 256) : -1;
}
int MarkerAtBothEnds(std::size_t, NativeUInt offset, NativeUInt size) {
  return offset == 0 || offset == size - 1 ? TBlockSizeSpreadBench::Marker : -1;
}
int LowByteOfOffsetEverywhere(std::size_t, NativeUInt offset, NativeUInt) { return static_cast<int>(offset % 256); }
int ZeroEveryPageLowByteOfIndexLast(std::size_t i, NativeUInt offset, NativeUInt size) {
  if (offset == size - 1) return static_cast<int>(i % 256);
  return offset % 4096 == 0 ? 0 : -1;
}

// Fills five consecutive blocks with a pattern when they are handed out and checks
// every byte of them before they are freed.
class TMarkedBlocks : public TCountingTraffic {
 public:
  TMarkedBlocks(std::size_t firstInspected, TByteRule rule)
      : TCountingTraffic(0, true), first_(firstInspected), rule_(rule) {
    Refuse = RefusingAllocation(firstInspected + 6);
  }
  std::vector<NativeUInt> Sizes;      // of the inspected blocks, in order of allocation
  std::vector<std::size_t> Checked;   // indexes of the inspected blocks, in order of their frees
  std::size_t WrongBytes = 0;
  std::map<NativeUInt, int> NamedBytes;  // bytes at the offsets 65,535 and 65,536 of the first block

 protected:
  void AfterCall(const TRequest& request, void* out) override {
    if (request.Kind != TMMCallKind::Allocate || out == nullptr || !Inspects(request.KindOrdinal)) return;
    Sizes.push_back(request.Size);
    std::memset(out, Untouched, request.Size);
  }
  void Releasing(const TRequest& request, const TBlock& freed) override {
    if (request.Kind != TMMCallKind::Free || !Inspects(freed.KindOrdinal)) return;
    const auto* block = static_cast<const unsigned char*>(request.In);
    const NativeUInt size = freed.Size;
    const std::size_t i = freed.KindOrdinal - first_;
    Checked.push_back(i);
    for (NativeUInt offset = 0; offset < size; ++offset) {
      const int expected = rule_(i, offset, size);
      WrongBytes += block[offset] != (expected < 0 ? Untouched : expected);
    }
    if (i == 0)
      for (NativeUInt offset : {65535u, 65536u})
        if (offset < size) NamedBytes[offset] = block[offset];
  }

 private:
  // Whether the allocation with this 0-based number is inspected.
  bool Inspects(std::size_t ordinal) const { return ordinal >= first_ && ordinal < first_ + 5; }

  std::size_t first_;
  TByteRule rule_;
};

struct TFirstBlocksCase {
  const char* Name;
  const TBenchmarkClass& Class;
  std::size_t FirstInspected;      // 0-based number of the allocation of table index 0
  std::vector<NativeUInt> Sizes;   // of the five inspected blocks; empty: in range only
  NativeUInt MinSize, MaxSize;
  TByteRule Rule;
  std::map<NativeUInt, int> NamedBytes;
};

void PrintTo(const TFirstBlocksCase& c, std::ostream* out) { *out << c.Name; }

class SpreadFirstBlocks : public testing::TestWithParam<TFirstBlocksCase> {};

}  // namespace

// The allocation after the five is refused: the run ends there, and the five blocks
// leave through the error's clean-up, where their bytes are checked.
TEST_P(SpreadFirstBlocks, SizesAndBytesWritten) {
  const TFirstBlocksCase& c = GetParam();
  TMarkedBlocks traffic(c.FirstInspected, c.Rule);
  ExpectRunOutOfMemory(c.Class);
  if (!c.Sizes.empty()) {
    EXPECT_EQ(traffic.Sizes, c.Sizes);
  }
  ASSERT_EQ(traffic.Sizes.size(), 5u);
  for (NativeUInt size : traffic.Sizes) {
    EXPECT_GE(size, c.MinSize);
    EXPECT_LE(size, c.MaxSize);
  }
  EXPECT_EQ(traffic.Checked, (std::vector<std::size_t>{0, 1, 2, 3, 4}));
  EXPECT_EQ(traffic.WrongBytes, 0u);
  EXPECT_EQ(traffic.NamedBytes, c.NamedBytes);
  EXPECT_EQ(traffic.Made(TMMCallKind::Allocate), c.FirstInspected + 6);  // nothing after the refusal
  EXPECT_EQ(traffic.LiveBlocks(), 0u);
  EXPECT_EQ(traffic.StrayBlocks(), 0u);
}

// The instance is allocation 0.
INSTANTIATE_TEST_SUITE_P(
    Tables, SpreadFirstBlocks,
    testing::Values(
        // Block 0 is one byte, which receives 0 as its first and its last byte.
        TFirstBlocksCase{"Creep", TAddressSpaceCreepBench::Class(), 1, {1, 9, 221, 52, 70}, 1, 256,
                         &LowByteOfIndexAtBothEnds, {}},
        TFirstBlocksCase{"CreepFirstPass", TAddressSpaceCreepBench::Class(), 1000001, {}, 1, 256,
                         &LowByteOfIndexAtBothEnds, {}},
        TFirstBlocksCase{"CreepLarge", TAddressSpaceCreepBenchLarge::Class(), 1, {1, 2197, 60274, 14181, 19105}, 1,
                         70000, &LowByteOfIndexAtBothEnds, {}},
        // The passes also write one byte in every 4096; the first of them is 0.
        TFirstBlocksCase{"CreepLargeFirstPass", TAddressSpaceCreepBenchLarge::Class(), 10001, {}, 1, 70000,
                         &ZeroEveryPageLowByteOfIndexLast, {}},
        TFirstBlocksCase{"BlockSizeSpread", TBlockSizeSpreadBench::Class(), 1, {4, 4, 88, 24, 28}, 4, 100,
                         &MarkerAtBothEnds, {}},
        TFirstBlocksCase{"LargeBlockSpread",
                         TLargeBlockSpreadBench::Class(),
                         1,
                         {65537, 65537, 196611, 65537, 65537},
                         65537,
                         196611,
                         &LowByteOfOffsetEverywhere,
                         {{65535, 255}, {65536, 0}}}),
    [](const testing::TestParamInfo<TFirstBlocksCase>& info) { return std::string(info.param.Name); });

// ---- whole runs of the table benchmarks ----

INSTANTIATE_TEST_SUITE_P(
    Traffic, SpreadTableRun,
    testing::Values(
        TTableRunCase{"CreepLarge", &MakeSampled<TAddressSpaceCreepBenchLarge>,
                      &TableOf<TAddressSpaceCreepBenchLarge>, 4010000, {{4010000, 4000000}}, 1, 70000, 1},
        TTableRunCase{"BlockSizeSpread", &MakeSampled<TBlockSizeSpreadBench>, &TableOf<TBlockSizeSpreadBench>,
                      6000000, PassSamples(2000000, 3), 4, 100, 4},
        TTableRunCase{"LargeBlockSpread", &MakeSampled<TLargeBlockSpreadBench>, &TableOf<TLargeBlockSpreadBench>,
                      10000, PassSamples(2000, 5), 65537, 196611, 65537}),
    [](const testing::TestParamInfo<TTableRunCase>& info) { return std::string(info.param.Name); });

// ---- the linked list ----

namespace {

// Thrown at the peak sample to end a run before its walks.
struct TStopAtSample {};

}  // namespace

// The whole list is made before the peak sample; ending the run there leaves the
// walks out and tears the list down on the error's way out.
TEST(LinkedListBench, BuildsTheListAndTearsItDownFromTheHead) {
  std::unique_ptr<TQuillbarDEVazezmark> bench(MakeSampled<TLinkedListBench>());
  TCountingTraffic traffic(2 * ListAllocations, true);
  int samples = 0;
  TSampleHook hook([&](TQuillbarDEVazezmark&) {
    ++samples;
    ExpectListAsBuilt(traffic);
    throw TStopAtSample();
  });
  EXPECT_THROW(bench->RunBenchmark(), TStopAtSample);
  EXPECT_EQ(samples, 1);
  EXPECT_EQ(CountsOf(traffic), (TCounts{ListAllocations, ListAllocations}));
  EXPECT_EQ(traffic.LiveBlocks(), 0u);
  EXPECT_EQ(traffic.StrayBlocks(), 0u);
  ExpectTornDownFromHead(traffic.LoggedCalls());

  // The list, nodes and objects of their sizes; the first node's object is always of
  // the first kind, and the next eight are of the kinds 0, 0, 3, 0, 1, 2, 1 and 0.
  const TListBlocks blocks = ListBlocksOf(traffic.LoggedCalls());
  ASSERT_EQ(blocks.Objects.size(), ListNodes);
  EXPECT_EQ(blocks.List.Size, ListBlock);
  std::size_t wrongNodes = 0;
  for (const TMMCall& node : blocks.Nodes) wrongNodes += node.Size != NodeBlock;
  EXPECT_EQ(wrongNodes, 0u);
  std::vector<NativeUInt> firstNine;
  for (std::size_t k = 0; k < 9; ++k) firstNine.push_back(blocks.Objects[k].Size);
  EXPECT_EQ(firstNine, (std::vector<NativeUInt>{ObjectBlock[0], ObjectBlock[0], ObjectBlock[0], ObjectBlock[3],
                                                ObjectBlock[0], ObjectBlock[1], ObjectBlock[2], ObjectBlock[1],
                                                ObjectBlock[0]}));
  std::map<NativeUInt, std::size_t> kinds;
  for (const TMMCall& object : blocks.Objects) ++kinds[object.Size];
  EXPECT_EQ(kinds.size(), 4u);
  for (NativeUInt size : ObjectBlock) EXPECT_GT(kinds[size], ListNodes / 5) << size;
}

TEST(LinkedListBench, SecondRunMakesTheSameList) {
  std::unique_ptr<TQuillbarDEVazezmark> bench(MakeSampled<TLinkedListBench>());
  TCountingTraffic traffic(4 * ListAllocations, false);
  TSampleHook hook([&](TQuillbarDEVazezmark&) { throw TStopAtSample(); });
  EXPECT_THROW(bench->RunBenchmark(), TStopAtSample);
  EXPECT_THROW(bench->RunBenchmark(), TStopAtSample);
  const std::vector<TMMCall> log = traffic.LoggedCalls();
  ASSERT_EQ(log.size(), 4 * ListAllocations);
  const TListBlocks first = ListBlocksOf(log);
  const TListBlocks second = ListBlocksOf(std::vector<TMMCall>(log.begin() + 2 * ListAllocations, log.end()));
  ASSERT_EQ(second.Objects.size(), ListNodes);
  std::size_t different = 0;
  for (std::size_t k = 0; k < ListNodes; ++k) different += first.Objects[k].Size != second.Objects[k].Size;
  EXPECT_EQ(different, 0u);
}

// One walk test here; the others run with the long suite.
INSTANTIATE_TEST_SUITE_P(Objects, LinkedListWalks, testing::Values(TTracedCase{"FourthNode", 3, ObjectBlock[3]}),
                         [](const testing::TestParamInfo<TTracedCase>& info) { return std::string(info.param.Name); });

// ---- errors ----

namespace {

struct TFailCase {
  const char* Name;
  const TBenchmarkClass& Class;
  std::size_t RefusedAllocation;  // 1-based; the instance is allocation 1
};

void PrintTo(const TFailCase& c, std::ostream* out) { *out << c.Name; }

class SpreadOutOfMemory : public testing::TestWithParam<TFailCase> {};

}  // namespace

// The refused request is the run's last allocation; every block it held is freed,
// no block twice, and the run protocol destroys the instance.
TEST_P(SpreadOutOfMemory, ErrorLeavesTheRunAndEverythingIsReleased) {
  const TFailCase& c = GetParam();
  TCountingTraffic traffic(0, true);
  traffic.Refuse = RefusingAllocation(c.RefusedAllocation);
  ExpectRunOutOfMemory(c.Class);
  EXPECT_EQ(traffic.Made(TMMCallKind::Allocate), c.RefusedAllocation);
  EXPECT_EQ(traffic.LiveBlocks(), 0u);
  EXPECT_EQ(traffic.StrayBlocks(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Errors, SpreadOutOfMemory,
    testing::Values(TFailCase{"CreepFirstBlock", TAddressSpaceCreepBench::Class(), 2},
                    TFailCase{"CreepFill", TAddressSpaceCreepBench::Class(), 500001},
                    TFailCase{"CreepFirstPass", TAddressSpaceCreepBench::Class(), 1000018},
                    TFailCase{"CreepLargeLastOfFirstPass", TAddressSpaceCreepBenchLarge::Class(), 20001},
                    TFailCase{"CreepLargeFourthPass", TAddressSpaceCreepBenchLarge::Class(), 40002},
                    TFailCase{"BlockSizeSpreadFirstPass", TBlockSizeSpreadBench::Class(), 1001},
                    TFailCase{"LargeBlockSpreadFirstPass", TLargeBlockSpreadBench::Class(), 2},
                    TFailCase{"LargeBlockSpreadSecondPass", TLargeBlockSpreadBench::Class(), 2701},
                    TFailCase{"LinkedListList", TLinkedListBench::Class(), 2},
                    TFailCase{"LinkedListFirstNode", TLinkedListBench::Class(), 3},
                    TFailCase{"LinkedListFirstObject", TLinkedListBench::Class(), 4},
                    TFailCase{"LinkedListLaterNode", TLinkedListBench::Class(), 2003},
                    TFailCase{"LinkedListLaterObject", TLinkedListBench::Class(), 2004},
                    TFailCase{"LinkedListLastObject", TLinkedListBench::Class(), 2 * ListNodes + 2}),
    [](const testing::TestParamInfo<TFailCase>& info) { return std::string(info.param.Name); });
