// The real-world mix benchmarks: class-level answers, the traffic of the fill and the
// first pass, the use of a block, the AllocMem pass and its check, the release of
// the blocks after an error, and the ten-worker control flow when workers fail.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "benchmarks/allocation/MultiThreadedAllocAndFree.h"
#include "benchmarks/allocation/MultiThreadedReallocate.h"
#include "benchmarks/allocation/SingleThreadedAllocAndFree.h"
#include "benchmarks/allocation/SingleThreadedAllocMem.h"
#include "benchmarks/allocation/SingleThreadedReallocate.h"
#include "platform/Errors.h"
#include "platform/Thread.h"
#include "tests/allocation_mix/MixTestSupport.h"
#include "tests/support/AccessTracer.h"
#include "tests/support/TestSupport.h"

using namespace MixTest;

namespace {

const std::string Tail =
    "The usage of different block sizes approximates real-world usage as seen in various replays. "
    "Allocated memory is actually \"used\", i.e. written to and read.  Benchmark submitted by Aldo Brenner.";

}  // namespace

// ---- class-level answers ----

struct TClassRow {
  // Kept as a function, so that the class is asked for when the test runs and not when the row is
  // built.
  const TBenchmarkClass& (*Class)();
  const char* Name;
  std::string Description;
  double SpeedWeight;
  TBenchmarkCategory Category;
};

// gtest finds this overload through the argument's namespace and prints the name in place of the
// row's raw bytes.
void PrintTo(const TClassRow& row, std::ostream* os) { *os << row.Name; }

class MixClass : public testing::TestWithParam<TClassRow> {};

TEST_P(MixClass, AnswersAndRegistration) {
  const TClassRow& row = GetParam();
  ExpectClassAnswers({&row.Class(), row.Name, row.Description, row.SpeedWeight, 1.0, row.Category});
}

INSTANTIATE_TEST_SUITE_P(
    All, MixClass,
    testing::Values(
        TClassRow{&TSingleThreadAllocateAndFreeBenchmark::Class, "Single-threaded allocate, use and free",
                  "A single-threaded benchmark that allocates and frees memory blocks. " + Tail, 0.6,
                  bmSingleThreadAllocAndFree},
        TClassRow{&TSingleThreadReallocateBenchmark::Class, "Single-threaded reallocate and use",
                  "A single-threaded benchmark that allocates and reallocates memory blocks. " + Tail, 0.6,
                  bmSingleThreadRealloc},
        TClassRow{&TMultiThreadAllocateAndFreeBenchmark::Class, "Multi-threaded allocate, use and free",
                  "A multi-threaded benchmark that allocates and frees memory blocks. " + Tail, 0.6,
                  bmMultiThreadAllocAndFree},
        TClassRow{&TMultiThreadReallocateBenchmark::Class, "Multi-threaded reallocate and use",
                  "A multi-threaded benchmark that allocates and reallocates memory blocks. " + Tail, 0.6,
                  bmMultiThreadRealloc},
        TClassRow{&TSingleThreadAllocMemBenchmark::Class, "Single-threaded AllocMem",
                  "A single-threaded benchmark that tests the speed and validity of AllocMem.  Benchmark "
                  "submitted by Aldo Brenner.",
                  0.5, bmSingleThreadAllocAndFree}));

// ---- the single-threaded mix ----

namespace {

// One single-threaded benchmark as the tests see it. Reallocates decides which calls renew an
// entry, and with that every call position computed below.
struct TSingleRow {
  const char* Label;
  TRunOutcome (*Run)(TCountingTraffic&);
  bool Reallocates;
  // Calls of one pass: a free and an allocation per entry, or one resize per entry.
  std::size_t PassCalls() const { return Reallocates ? SingleTable : 2 * SingleTable; }
};

const TSingleRow SingleRows[] = {
    {"AllocateAndFree", &RunSampled<TSingleThreadAllocateAndFreeBenchmark>, false},
    {"Reallocate", &RunSampled<TSingleThreadReallocateBenchmark>, true},
};

std::string SingleRowName(const testing::TestParamInfo<TSingleRow>& info) { return info.param.Label; }
void PrintTo(const TSingleRow& row, std::ostream* os) { *os << row.Label; }

}  // namespace

class MixSingleThread : public testing::TestWithParam<TSingleRow> {};

// Runs the fill and one whole pass, stops the run at the start of the second pass by refusing a
// request, and then replays the log entry by entry against a model of the table.
TEST_P(MixSingleThread, FillAndFirstPassTraffic) {
  const TSingleRow& row = GetParam();
  // The fill makes one allocation per entry, so the first pass ends after three tables' worth of
  // calls when it frees and allocates, and after two when it resizes.
  const std::size_t firstPassEnd = SingleTable + row.PassCalls();
  // The log stops two calls past the first pass. These are the free of entry 0 and its refused
  // allocation, or the refused resize and the first free of the release.
  THookedTraffic traffic(firstPassEnd + 2);
  traffic.MovingResize = true;  // an entry that kept the old address would show
  // The first request of the second pass that can be refused is.
  traffic.Refuse = [&](const TCountingTraffic::TRequest&) { return traffic.TotalCalls() > firstPassEnd; };
  const TRunOutcome outcome = row.Run(traffic);
  EXPECT_TRUE(outcome.Raised<EOutOfMemory>()) << outcome.Message();
  const auto log = traffic.Log();
  ASSERT_EQ(log.size(), firstPassEnd + 2);

  // The sizes come from a repeatable sequence, so a change to the generator, its start or the
  // order of the draws shows up here.
  const std::vector<NativeUInt> firstEight = {1, 3, 882, 13, 280, 43, 327, 11};
  std::vector<void*> entries(SingleTable);
  std::size_t largest[4] = {};  // by range: 64, 1024, 4096, 262144
  for (std::size_t i = 0; i < SingleTable; ++i) {
    const TMMCall& call = log[i].Call;
    ASSERT_EQ(call.Kind, TMMCallKind::Allocate) << i;
    if (i < firstEight.size()) {
      EXPECT_EQ(call.Size, firstEight[i]) << i;
    }
    ASSERT_GE(call.Size, 1u) << i;
    ASSERT_LE(call.Size, MixedRangeAt(i)) << i;
    // The range depends on the position in the table alone, which is why the same MixedRangeAt(i)
    // bounds both the fill and the renewal of entry i.
    const int range = MixedRangeAt(i) == 64 ? 0 : MixedRangeAt(i) == 1024 ? 1 : MixedRangeAt(i) == 4096 ? 2 : 3;
    largest[range] = std::max<std::size_t>(largest[range], call.Size);
    entries[i] = call.Out;
  }
  // Every range is drawn from in full, not only up to the range below it.
  EXPECT_GT(largest[0], 32u);
  // From here on each bound is the top of the next smaller range. The smallest range has none
  // below it, so half its top, 32, is used above.
  EXPECT_GT(largest[1], 64u);
  EXPECT_GT(largest[2], 1024u);
  EXPECT_GT(largest[3], 4096u);

  // Walks the log from the first call after the fill, two steps per entry for a free and an
  // allocation or one for a resize, and so ends at firstPassEnd.
  std::size_t at = SingleTable;
  for (std::size_t i = 0; i < SingleTable; ++i) {
    if (!row.Reallocates) {
      ASSERT_EQ(log[at].Call.Kind, TMMCallKind::Free) << i;
      ASSERT_EQ(log[at].Call.In, entries[i]) << i;
      ++at;
    }
    const TMMCall& renewal = log[at++].Call;
    ASSERT_EQ(renewal.Kind, row.Reallocates ? TMMCallKind::Resize : TMMCallKind::Allocate) << i;
    if (row.Reallocates) {
      ASSERT_EQ(renewal.In, entries[i]) << i;
    }
    ASSERT_GE(renewal.Size, 1u) << i;
    ASSERT_LE(renewal.Size, MixedRangeAt(i)) << i;
    // The model follows the block to its new address, so that the check of the second pass
    // compares with the renewed block and not with the one from the fill.
    entries[i] = renewal.Out;
  }
  // The second pass begins with entry 0 at its latest address; its request is refused.
  const TMMCall& next = log[at].Call;
  EXPECT_EQ(next.In, entries[0]);
  // A resize is itself the refused call. In the other mix the free at this place goes through and
  // the allocation after it is refused.
  EXPECT_EQ(log[at + (row.Reallocates ? 0 : 1)].Call.Out, nullptr);

  // A sample at the start of each pass, before its first call.
  EXPECT_EQ(outcome.SampledAt, (std::vector<std::size_t>{SingleTable, firstPassEnd}));
  // At the refusal the two mixes hold different things. The freeing mix has already freed entry 0
  // and must not free it again, while a refused resize leaves the old block of entry 0 live and
  // still to be freed.
  EXPECT_EQ(traffic.LiveBlocks(), 0u);
  EXPECT_EQ(traffic.StrayBlocks(), 0u);
}

// Cuts the run off at three depths and checks that the blocks held at that moment are all given
// back, whichever pass the error interrupts.
TEST_P(MixSingleThread, AnErrorReleasesEveryBlockHeld) {
  const TSingleRow& row = GetParam();
  struct TCase {
    std::size_t RefusedAfter;  // calls
    std::vector<std::size_t> Samples;
  };
  // The refused call is the one after RefusedAfter, and each number is picked so that this is a
  // request for memory in both mixes. In the first pass it is call 1002: with frees and
  // allocations alternating, an even call is an allocation, here for entry 500, while the resizing
  // mix is at entry 1001. In the fourth pass it is call 8, for entry 3 or entry 7.
  const TCase cases[] = {
      {10, {}},                                     // in the fill
      {SingleTable + 1001, {SingleTable}},          // in the first pass
      {SingleTable + 3 * row.PassCalls() + 7, {SingleTable, SingleTable + row.PassCalls(),
                                                SingleTable + 2 * row.PassCalls(),
                                                SingleTable + 3 * row.PassCalls()}},  // in the fourth
  };
  for (const TCase& c : cases) {
    // Each case needs its own traffic, because the refusal depends on the total number of calls
    // counted from zero.
    THookedTraffic traffic;
    traffic.Refuse = [&](const TCountingTraffic::TRequest&) { return traffic.TotalCalls() > c.RefusedAfter; };
    const TRunOutcome outcome = row.Run(traffic);
    EXPECT_TRUE(outcome.Raised<EOutOfMemory>()) << c.RefusedAfter << ": " << outcome.Message();
    EXPECT_EQ(outcome.SampledAt, c.Samples) << c.RefusedAfter;
    EXPECT_EQ(traffic.LiveBlocks(), 0u) << c.RefusedAfter;
    EXPECT_EQ(traffic.StrayBlocks(), 0u) << c.RefusedAfter;
  }
}

INSTANTIATE_TEST_SUITE_P(Both, MixSingleThread, testing::ValuesIn(SingleRows), SingleRowName);

// ---- the use of a block ----

namespace {

// Hands out the first renewed block of the traced size in a place where every access
// to it is logged, until the next call; then refuses every request.
class TTracedTraffic : public TCountingTraffic {
 public:
  // The fill already makes SingleTable allocations, so the ordinal of a renewing allocation is
  // that much ahead of its entry: ordinal SingleTable + 5 renews entry 5. The fill makes no
  // resizes, so their ordinals need no shift.
  TTracedTraffic(NativeUInt size, bool reallocates)
      : size_(size),
        renewal_(reallocates ? TMMCallKind::Resize : TMMCallKind::Allocate),
        fillCalls_(reallocates ? 0 : SingleTable) {
    // The lambda holds this object's address, so the object must stay where it is and not be
    // copied.
    Refuse = [this](const TRequest&) { return Captured; };
  }
  bool Captured = false;
  std::size_t Position = 0;
  std::vector<TAccessTracer::TAccess> Accesses;
  std::vector<unsigned char> Contents;

 protected:
  void* Substitute(const TRequest& request) override {
    // KindOrdinal starts at 0, so the comparison with fillCalls_ passes over exactly the blocks of
    // the fill. Once a block has been placed, later ones of the same size are declined with null.
    if (placed_ || request.Kind != renewal_ || request.KindOrdinal < fillCalls_ || request.Size != size_)
      return nullptr;
    placed_ = true;
    Position = request.KindOrdinal - fillCalls_;
    unsigned char* block = tracer_.PlaceBlock(size_);
    // Filled before the tracer is armed, so these writes are not logged. A byte the benchmark
    // leaves alone keeps 0xEE.
    std::memset(block, 0xEE, size_);
    return block;
  }
  // Arms only after the call that hands out the traced block, so that the log begins with the
  // benchmark's own use of it.
  void AfterCall(const TRequest&, void* out) override {
    if (out != nullptr && tracer_.Contains(out)) tracer_.Arm();
  }
  // The next call of whatever kind marks the end of the use. The tracer is disarmed first, since
  // copying the contents would otherwise be logged as reads. Later calls find it disarmed and
  // leave the captured data as it is.
  void BeforeCall(const TRequest&) override {
    if (!tracer_.Armed()) return;
    Accesses = tracer_.Disarm();
    Contents.assign(tracer_.Block(), tracer_.Block() + size_);
    Captured = true;
  }
  std::size_t SubstituteSize(const void* p) const override { return tracer_.Contains(p) ? size_ : 0; }

 private:
  TAccessTracer tracer_;
  const NativeUInt size_;
  const TMMCallKind renewal_;
  const std::size_t fillCalls_;
  bool placed_ = false;
};

struct TUseRow {
  NativeUInt Size;
  std::vector<TAccessTracer::TAccess> Expected;  // in order: the writes, then the reads
};
void PrintTo(const TUseRow& row, std::ostream* os) { *os << row.Size << " bytes"; }

}  // namespace

class MixUseStep : public testing::TestWithParam<std::tuple<TSingleRow, TUseRow>> {};

// Traces one renewed block of a given size and compares the order, offset and direction of each
// access with the row, then the bytes that were written.
TEST_P(MixUseStep, WritesEvery32BytesThenReadsAtOffset15AndEvery32) {
  const auto& [row, use] = GetParam();
  TTracedTraffic traffic(use.Size, row.Reallocates);
  const TRunOutcome outcome = row.Run(traffic);
  ASSERT_TRUE(traffic.Captured) << "no renewed block of " << use.Size << " bytes in the first pass";
  EXPECT_TRUE(outcome.Raised<EOutOfMemory>()) << outcome.Message();
  // Ordinals run on through later passes, so a block of the second pass would have a position of
  // SingleTable or more.
  ASSERT_LT(traffic.Position, SingleTable);
  EXPECT_EQ(traffic.Accesses, use.Expected) << "position " << traffic.Position;
  for (const TAccessTracer::TAccess& access : use.Expected)
    if (access.Write) {
      // The byte written is the low byte of the entry's position in the table: entry 300 writes
      // 44.
      EXPECT_EQ(traffic.Contents[access.Offset], traffic.Position % 256) << access.Offset;
    }
  EXPECT_EQ(traffic.LiveBlocks(), 0u);
}

// The sizes sit at the edges of the two loops. Writes go to 0, 32 and so on, reads to 15, 47 and
// so on, as long as the offset lies inside the block. With 15 bytes offset 15 is just outside and
// nothing is read, with 16 it is read; 33 is the first size with a write at 32; 64 gets a second
// read at 47 but no write at 64.
INSTANTIATE_TEST_SUITE_P(
    Sizes, MixUseStep,
    testing::Combine(testing::ValuesIn(SingleRows),
                     testing::Values(TUseRow{1, {{0, true}}}, TUseRow{15, {{0, true}}},
                                     TUseRow{16, {{0, true}, {15, false}}},
                                     TUseRow{33, {{0, true}, {32, true}, {15, false}}},
                                     TUseRow{64, {{0, true}, {32, true}, {15, false}, {47, false}}})),
    [](const auto& info) {
      return std::string(std::get<0>(info.param).Label) + "_" + std::to_string(std::get<1>(info.param).Size);
    });

// ---- AllocMem ----

namespace {

// Bytes of the block that do not hold the low byte of their offset.
std::size_t OffsetMismatches(const void* block, std::size_t size) {
  const auto* bytes = static_cast<const unsigned char*>(block);
  std::size_t wrong = 0;
  // The expected byte wraps every 256 bytes, so offset 258 must hold 2. Each comparison that fails
  // adds one.
  for (std::size_t j = 0; j < size; ++j) wrong += bytes[j] != static_cast<unsigned char>(j);
  return wrong;
}

}  // namespace

TEST(MixAllocMem, FirstBlocksHaveTheirSizesAndHoldTheirOffsets) {
  THookedTraffic traffic(16);
  std::vector<std::size_t> mismatches;
  traffic.Before = [&](const TCountingTraffic::TRequest& request) {
    // The sixth request is the moment to look: the first five blocks are complete and still live,
    // and the request itself is not in the log yet. After the refusal they are freed and could no
    // longer be read.
    if (request.Kind != TMMCallKind::AllocateZeroed || request.KindOrdinal != 5) return;
    for (const auto& logged : traffic.Log()) mismatches.push_back(OffsetMismatches(logged.Call.Out, logged.Call.Size));
  };
  traffic.Refuse = [](const TCountingTraffic::TRequest& request) { return request.KindOrdinal == 5; };
  const TRunOutcome outcome = RunSampled<TSingleThreadAllocMemBenchmark>(traffic);
  EXPECT_TRUE(outcome.Raised<EOutOfMemory>()) << outcome.Message();
  const auto log = traffic.Log();
  const std::vector<NativeUInt> sizes = {1, 9414, 258315, 60775, 81877};
  // Not an exact count, because the five frees of the release follow the refused request and also
  // fit into the log of 16.
  ASSERT_GE(log.size(), 6u);
  for (std::size_t k = 0; k < sizes.size(); ++k) {
    EXPECT_EQ(log[k].Call.Kind, TMMCallKind::AllocateZeroed) << k;
    EXPECT_EQ(log[k].Call.Size, sizes[k]) << k;
  }
  EXPECT_EQ(log[5].Call.Kind, TMMCallKind::AllocateZeroed);
  EXPECT_EQ(mismatches, std::vector<std::size_t>(5, 0));
  // Unlike the mixes, this benchmark has no fill, so its first sample precedes the very first
  // call.
  EXPECT_EQ(outcome.SampledAt, std::vector<std::size_t>{0});
  EXPECT_EQ(traffic.LiveBlocks(), 0u);
  EXPECT_EQ(traffic.StrayBlocks(), 0u);
}

// The table starts out empty, so the first pass is 1000 allocations in a row. Only the second pass
// has something to free, and it begins with the block of entry 0.
TEST(MixAllocMem, NullEntriesOfTheFirstPassMakeNoCall) {
  constexpr std::size_t table = 1000;
  THookedTraffic traffic(table + 2);
  // Ordinals count from 0, so this is request 1001, the renewal of entry 0 in the second pass.
  traffic.Refuse = [](const TCountingTraffic::TRequest& request) { return request.KindOrdinal == table; };
  const TRunOutcome outcome = RunSampled<TSingleThreadAllocMemBenchmark>(traffic);
  EXPECT_TRUE(outcome.Raised<EOutOfMemory>()) << outcome.Message();
  const auto log = traffic.Log();
  ASSERT_EQ(log.size(), table + 2);
  for (std::size_t k = 0; k < table; ++k) {
    ASSERT_EQ(log[k].Call.Kind, TMMCallKind::AllocateZeroed) << k;
    ASSERT_GE(log[k].Call.Size, 1u);
    ASSERT_LE(log[k].Call.Size, 300000u);
  }
  EXPECT_EQ(log[table].Call.Kind, TMMCallKind::Free);
  EXPECT_EQ(log[table].Call.In, log[0].Call.Out);
  EXPECT_EQ(log[table + 1].Call.Kind, TMMCallKind::AllocateZeroed);
  EXPECT_EQ(log[table + 1].Call.Out, nullptr);
  EXPECT_EQ(outcome.SampledAt, (std::vector<std::size_t>{0, table}));
  EXPECT_EQ(traffic.LiveBlocks(), 0u);
}

namespace {

// Hands out the third zero-filled block with one byte that is not zero.
class TDirtyTraffic : public THookedTraffic {
 public:
  // SIZE_MAX stands for the last byte of the block, whose size is known only once the request
  // arrives.
  explicit TDirtyTraffic(std::size_t dirtyOffset) : THookedTraffic(16), dirtyOffset_(dirtyOffset) {}
  void* DirtyBlock = nullptr;

 protected:
  void* Substitute(const TRequest& request) override {
    if (request.Kind != TMMCallKind::AllocateZeroed || request.KindOrdinal != 2) return nullptr;
    // calloc leaves the other bytes zero, so the byte set next is the only one that the
    // benchmark's check can find.
    auto* block = static_cast<unsigned char*>(std::calloc(1, request.Size));
    block[dirtyOffset_ == SIZE_MAX ? request.Size - 1 : dirtyOffset_] = 0x40;
    return DirtyBlock = block;
  }

 private:
  std::size_t dirtyOffset_;
};

}  // namespace

class MixAllocMemCheck : public testing::TestWithParam<std::size_t> {};

// The benchmark has to notice the bad byte, still write the whole block, and only then raise. The
// contents are therefore examined as the release frees the blocks, when the writing is over and
// the memory is still readable.
TEST_P(MixAllocMemCheck, ANonZeroBlockStopsTheRunOnceWrittenInFull) {
  TDirtyTraffic traffic(GetParam());
  std::vector<std::size_t> mismatchesAtFree;  // of the three blocks, as the release frees them
  traffic.Before = [&](const TCountingTraffic::TRequest& request) {
    if (request.Kind != TMMCallKind::Free) return;
    // The free carries no size of its own here, so it is looked up by address in the log. The
    // address is unambiguous, because no block is freed before the release begins.
    for (const auto& logged : traffic.Log())
      if (logged.Call.Out == request.In) mismatchesAtFree.push_back(OffsetMismatches(request.In, logged.Call.Size));
  };
  const TRunOutcome outcome = RunSampled<TSingleThreadAllocMemBenchmark>(traffic);
  EXPECT_EQ(outcome.Message(), "AllocMem returned a block that was not zero initialized.");
  EXPECT_TRUE(outcome.Raised<EQuillbarError>());
  EXPECT_FALSE(outcome.Raised<EOutOfMemory>());
  EXPECT_NE(traffic.DirtyBlock, nullptr);
  EXPECT_EQ(traffic.Made(TMMCallKind::AllocateZeroed), 3u);  // no later block
  // The dirty byte must have been overwritten too. Its value 0x40 differs from the low byte of
  // each offset tested, which is 0, 133 and 10, so it would be counted if it were left in place.
  EXPECT_EQ(mismatchesAtFree, std::vector<std::size_t>(3, 0));
  EXPECT_EQ(traffic.LiveBlocks(), 0u);
}

// The third block has 258315 bytes, as the size test above shows, so 129157 lies in its middle.
INSTANTIATE_TEST_SUITE_P(DirtyByte, MixAllocMemCheck, testing::Values(0, 129157, SIZE_MAX),
                         [](const auto& info) {
                           return info.param == 0 ? std::string("First")
                                  : info.param == SIZE_MAX ? std::string("Last") : std::string("Middle");
                         });

// ---- the ten workers ----

namespace {

struct TWorkersRow {
  const char* Label;
  TRunOutcome (*Run)(TCountingTraffic&);
};

std::string WorkersRowName(const testing::TestParamInfo<TWorkersRow>& info) { return info.param.Label; }
void PrintTo(const TWorkersRow& row, std::ostream* os) { *os << row.Label; }

// On Linux a nice value belongs to a thread, and 0 names the calling one, so this must run on the
// thread in question. A lower value means a higher priority.
int CallingThreadNice() { return getpriority(PRIO_PROCESS, 0); }

}  // namespace

class MixWorkers : public testing::TestWithParam<TWorkersRow> {};

// Lets all workers run out of memory during their fills and checks that the benchmark thread still
// waits for them, destroys them in order and passes their error on.
TEST_P(MixWorkers, FailingWorkersEndTheRunWithTheirError) {
  constexpr std::size_t callsBeforeFailing = 50;  // per worker: the start record's free, 49 blocks
  // Large enough for the whole run: 32 calls of the benchmark thread and 100 of each of the ten
  // workers make 1032.
  THookedTraffic traffic(1 << 12);
  const int niceBefore = CallingThreadNice();
  int niceAtResume = niceBefore;
  traffic.Before = [&](const TCountingTraffic::TRequest& request) {
    // A start record of two pointers is allocated by the benchmark thread as it resumes a worker,
    // which makes this the point to read its priority. The MainThread test comes first so that
    // workers, which also get here, never write the variable.
    if (request.MainThread && request.Kind == TMMCallKind::Allocate && request.Size == 2 * sizeof(void*))
      niceAtResume = CallingThreadNice();
  };
  traffic.Refuse = [](const TCountingTraffic::TRequest& request) {
    // Ordinals start at 0, so calls 0 to 49 of a worker pass and the next, an allocation, is
    // refused.
    return !request.MainThread && request.ThreadOrdinal >= callsBeforeFailing;
  };
  const TRunOutcome outcome = GetParam().Run(traffic);
  EXPECT_TRUE(outcome.Raised<EOutOfMemory>()) << outcome.Message();
  EXPECT_EQ(traffic.LiveBlocks(), 0u);
  EXPECT_EQ(traffic.StrayBlocks(), 0u);

  // The benchmark thread: the list, ten suspended workers, their ten start records as
  // they are resumed, then the ten workers destroyed in list order, then the list.
  std::vector<TMMCall> main;
  // Worker calls are mixed in between in an order that varies, but the calls of one thread keep
  // their own order, so this filtered list can be checked by position.
  for (const auto& logged : traffic.Log())
    if (logged.MainThread) main.push_back(logged.Call);
  ASSERT_EQ(main.size(), 1 + 3 * Workers + 1);
  EXPECT_EQ(main[0].Kind, TMMCallKind::Allocate);
  EXPECT_EQ(main[0].Size, 8 + Workers * sizeof(void*));
  for (std::size_t w = 0; w < Workers; ++w) {
    EXPECT_EQ(main[1 + w].Kind, TMMCallKind::Allocate) << w;
    // The size of a worker object is compared with that of the first worker and not with a fixed
    // number.
    EXPECT_EQ(main[1 + w].Size, main[1].Size) << w;
    EXPECT_EQ(main[1 + Workers + w].Kind, TMMCallKind::Allocate) << w;
    EXPECT_EQ(main[1 + Workers + w].Size, 2 * sizeof(void*)) << w;
    EXPECT_EQ(main[1 + 2 * Workers + w].Kind, TMMCallKind::Free) << w;
    EXPECT_EQ(main[1 + 2 * Workers + w].In, main[1 + w].Out) << w;
  }
  EXPECT_EQ(main.back().Kind, TMMCallKind::Free);
  EXPECT_EQ(main.back().In, main[0].Out);

  // Each worker failed in its fill and gave its blocks back.
  const auto threads = traffic.Threads();
  ASSERT_EQ(threads.size(), 1 + Workers);
  for (const auto& thread : threads) {
    if (thread.MainThread) continue;
    // The refused allocation counts as a call, so 49 blocks and the refusal make 50. The frees are
    // also 50: the start record and the 49 blocks.
    EXPECT_EQ(thread.Of(TMMCallKind::Allocate), callsBeforeFailing);
    EXPECT_EQ(thread.Of(TMMCallKind::Free), callsBeforeFailing);
  }

  // The last sample comes after every worker's last call, before the destruction.
  ASSERT_FALSE(outcome.SampledAt.empty());
  // Only the frees of the ten workers and of the list may follow the last sample, 11 calls in all.
  EXPECT_EQ(outcome.SampledAt.back(), traffic.TotalCalls() - (Workers + 1));
  // Raised around the resume when the system allows it, normal afterwards.
  if (geteuid() == 0) {
    EXPECT_LT(niceAtResume, niceBefore);
  }
  // With root's rights the benchmark can raise the priority and then sets it to normal, which is 0
  // whatever it was before. Otherwise the value is expected to be the one the test started with.
  EXPECT_EQ(CallingThreadNice(), geteuid() == 0 ? 0 : niceBefore);
}

INSTANTIATE_TEST_SUITE_P(Both, MixWorkers,
                         testing::Values(TWorkersRow{"AllocateAndFree", &RunSampled<TMultiThreadAllocateAndFreeBenchmark>},
                                         TWorkersRow{"Reallocate", &RunSampled<TMultiThreadReallocateBenchmark>}),
                         WorkersRowName);
