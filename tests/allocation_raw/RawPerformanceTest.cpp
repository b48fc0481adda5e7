// The raw-performance benchmarks: class-level answers of the family, the lengths of
// the ring step, the blocks and writes of the first steps, the wrap of the ring, its
// release, the peak samples, and the release of everything when a run fails.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "benchmarks/allocation/OrvelDBBenchmarkUnit.h"
#include "benchmarks/allocation/RawPerformanceMultiThread.h"
#include "benchmarks/allocation/RawPerformanceSingleThread.h"
#include "platform/Errors.h"
#include "tests/allocation_raw/RawTestSupport.h"
#include "tests/support/RecordingMemoryManager.h"
#include "tests/support/TestSupport.h"

using namespace RawTest;
using RawPerformance::SingleThreadRing;
using RawPerformance::TRing;
using RawPerformance::WorkerRing;
using RawPerformanceMultiThread::TRawPerformanceThread;

namespace {

// Both counts have to match the shapes handed to RunRingSteps: the wrap test expects the first
// free right after 16,361 allocations, and the sampling test counts 2,039 steps of one call each
// before a worker ring is full.
constexpr NativeInt SinglePositions = 16361;
constexpr NativeInt WorkerPositions = 2039;
// Differs from 0 and 1, the two values the ring test expects in written bytes, so an untouched
// byte can't pass for a written one.
constexpr unsigned char Unwritten = 0xAA;

// A table whose new blocks hold 0xAA in every byte, so that unwritten bytes show.
class TFilledBlocks : public TRecordingMemoryManager {
 public:
  // A failed malloc is passed on as null, unfilled. Only allocations are filled, which is enough
  // here because the ring steps make their strings without resizes.
  void* DoAllocate(NativeUInt size) override {
    void* p = std::malloc(size);
    if (p != nullptr) std::memset(p, Unwritten, size);
    return p;
  }
};

}  // namespace

// ---- class-level answers of the family ----

struct TClassRow {
  const TBenchmarkClass* Class;
  const char* Name;
  std::string Description;
  double RelativeWeight;
  TBenchmarkCategory Category;
};

// gtest finds this by argument type and prints the name; without it a failing row would show up as
// a dump of its bytes.
void PrintTo(const TClassRow& row, std::ostream* os) { *os << row.Name; }

class RawAndDatabaseClass : public testing::TestWithParam<TClassRow> {};

// The 0.5 ahead of the row's weight is common to all six classes, so it is written here and not
// kept as a column.
TEST_P(RawAndDatabaseClass, AnswersAndRegistration) {
  const TClassRow& row = GetParam();
  ExpectClassAnswers({row.Class, row.Name, row.Description, 0.5, row.RelativeWeight, row.Category});
}

const char* const RawDescriptionStart =
    "A benchmark to measure raw performance and fragmentation resistance. Allocates large number of small "
    "strings (< 1 kB) and small number of larger (< 32 kB) to very large (< 256 kB) strings. ";
const std::string RawSingleDescription = std::string(RawDescriptionStart) + "Single-thread version.";
const std::string RawMultiDescription = std::string(RawDescriptionStart) + "8-thread version.";
const char* const DatabaseDescription =
    "The benchmark taken from the OrvelDB web site. Memory usage was slightly reduced to accommodate "
    "machines with 256MB RAM with up to 8 threads.";

// The four database rows differ only in class and name. The one-thread class is also expected in
// the multi-threaded category.
INSTANTIATE_TEST_SUITE_P(
    All, RawAndDatabaseClass,
    testing::Values(
        TClassRow{&TRawPerformanceSingleThread::Class(), "Raw Performance 1 thread", RawSingleDescription, 1.0,
                  bmSingleThreadAllocAndFree},
        TClassRow{&TRawPerformanceMultiThread::Class(), "Raw Performance 8 threads", RawMultiDescription, 1.0,
                  bmMultiThreadAllocAndFree},
        TClassRow{&TOrvelBenchmark1Thread::Class(), "OrvelDB with 1 thread(s)", DatabaseDescription, 0.5,
                  bmMultiThreadRealloc},
        TClassRow{&TOrvelBenchmark2Threads::Class(), "OrvelDB with 2 thread(s)", DatabaseDescription, 0.5,
                  bmMultiThreadRealloc},
        TClassRow{&TOrvelBenchmark4Threads::Class(), "OrvelDB with 4 thread(s)", DatabaseDescription, 0.5,
                  bmMultiThreadRealloc},
        TClassRow{&TOrvelBenchmark8Threads::Class(), "OrvelDB with 8 thread(s)", DatabaseDescription, 0.5,
                  bmMultiThreadRealloc}),
    [](const auto& info) {
      // gtest accepts only letters, digits and underscores in a test name, and the names must
      // differ within the suite. "OrvelDB with 1 thread(s)" becomes "OrvelDB_with_1_thread_s_";
      // the digit keeps the four database names apart. The cast is needed because isalnum is
      // undefined for negative char values.
      std::string name = info.param.Name;
      for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return name;
    });

// ---- the lengths of the ring step ----

struct TLengthRow {
  const char* Label;
  const RawPerformance::TRingShape* Shape;
  // Step and position are separate inputs, so a row may pair values that don't meet at that point
  // of a run. Step 240 + 256 x 63 = 16,368 would land on position 6 after the wrap, but the row
  // gives it 16,360 to reach the longest medium string.
  std::uint32_t Step;
  NativeInt Position;
  NativeInt Length;
};

void PrintTo(const TLengthRow& row, std::ostream* os) { *os << row.Label; }

class RingStepLength : public testing::TestWithParam<TLengthRow> {};

TEST_P(RingStepLength, OfTheStepAtItsPosition) {
  const TLengthRow& row = GetParam();
  EXPECT_EQ(RawPerformance::StepLength(*row.Shape, row.Step, row.Position), row.Length);
}

// The step modulo 256 picks the kind: 0 to 239 small, 240 to 254 medium, 255 large. Small lengths
// follow that remainder, 4 x 239 + 1 = 957, and step 256 starts again at 1. The others follow the
// position: 2 x 239 + 1 = 479 and 16 x 254 + 1 = 4,065 in the single ring, 16 x 239 + 1 = 3,825
// and 128 x 254 + 1 = 32,513 in the worker ring.
INSTANTIATE_TEST_SUITE_P(
    Edges, RingStepLength,
    testing::Values(TLengthRow{"SingleFirst", &SingleThreadRing, 1, 0, 5},
                    TLengthRow{"SingleLastSmall", &SingleThreadRing, 239, 238, 957},
                    TLengthRow{"SingleFirstMedium", &SingleThreadRing, 240, 239, 479},
                    TLengthRow{"SingleLarge", &SingleThreadRing, 255, 254, 4065},
                    TLengthRow{"SingleSmallAfterLarge", &SingleThreadRing, 256, 255, 1},
                    TLengthRow{"SingleLargestMedium", &SingleThreadRing, 240 + 256 * 63, 16360, 32721},
                    TLengthRow{"SingleLargestLarge", &SingleThreadRing, 255 + 256 * 63, 16360, 261761},
                    TLengthRow{"WorkerFirstMedium", &WorkerRing, 240, 239, 3825},
                    TLengthRow{"WorkerLarge", &WorkerRing, 255, 254, 32513},
                    TLengthRow{"WorkerLargestMedium", &WorkerRing, 254 + 256 * 7, 2038, 32609},
                    TLengthRow{"WorkerLargestLarge", &WorkerRing, 255 + 256 * 7, 2038, 260865}),
    [](const auto& info) { return std::string(info.param.Label); });

// ---- the ring steps ----

TEST(RawPerformanceRing, FirstStepsMakeOneBlockEachOfTheLengthPlusNine) {
  TRawPerformanceSingleThread bench(TRawPerformanceSingleThread::Class());
  auto ring = std::make_unique<TRing<SinglePositions>>();
  TRecordingMemoryManager mm;
  // Steps count from 1 and positions from 0, so step 240, the first medium one, fills slot 239.
  // 256 steps cover every remainder once and end on the shortest string, of 1 + 9 = 10 bytes.
  RawPerformance::RunRingSteps(ring->Slots, SingleThreadRing, 256, bench);
  const auto calls = mm.Calls();
  ASSERT_EQ(calls.size(), 256u);  // an empty ring: nothing to free yet
  for (std::size_t i = 0; i < calls.size(); ++i) {
    ASSERT_EQ(calls[i].Kind, TMMCallKind::Allocate) << i;
    ASSERT_EQ(calls[i].Size, static_cast<NativeUInt>(ring->Slots[i].Length() + 9)) << i;
    ASSERT_EQ(ring->Slots[i].Block(), calls[i].Out) << i;
  }
  EXPECT_EQ(calls[0].Size, 14u);
  EXPECT_EQ(ring->Slots[239].Length(), 479);
  EXPECT_EQ(ring->Slots[254].Length(), 4065);
  EXPECT_EQ(calls[255].Size, 10u);
  EXPECT_TRUE(ring->Slots[256].Empty());
}

TEST(RawPerformanceRing, TheLastPositionIsFollowedByTheFirst) {
  TRawPerformanceSingleThread bench(TRawPerformanceSingleThread::Class());
  auto ring = std::make_unique<TRing<SinglePositions>>();
  TRecordingMemoryManager mm;
  RawPerformance::RunRingSteps(ring->Slots, SingleThreadRing, SinglePositions + 1, bench);
  const auto calls = mm.Calls();
  // 16,361 allocations fill the ring, and the one step past the end adds a free and an allocation.
  // The free has to come first, so the old and the new string of a slot are never live together.
  ASSERT_EQ(calls.size(), static_cast<std::size_t>(SinglePositions) + 2);
  // Step 16,362 releases the string of step 1 at position 0, then makes its own there:
  // 16,362 mod 256 = 234, so 937 characters.
  EXPECT_EQ(calls[SinglePositions].Kind, TMMCallKind::Free);
  EXPECT_EQ(calls[SinglePositions].In, calls[0].Out);
  EXPECT_EQ(calls[SinglePositions + 1].Kind, TMMCallKind::Allocate);
  EXPECT_EQ(calls[SinglePositions + 1].Size, 946u);
  EXPECT_EQ(ring->Slots[0].Length(), 937);
  EXPECT_EQ(ring->Slots[0].Block(), calls[SinglePositions + 1].Out);
}

TEST(RawPerformanceRing, WritesOneIntoEvery4096thCharacterAndNothingElse) {
  TRawPerformanceSingleThread bench(TRawPerformanceSingleThread::Class());
  TRing<WorkerPositions> ring;
  TFilledBlocks mm;
  RawPerformance::RunRingSteps(ring.Slots, WorkerRing, 256, bench);
  ASSERT_EQ(ring.Slots[254].Length(), 32513);
  std::size_t ones = 0;
  for (NativeInt position = 0; position < 256; ++position) {
    const TString& s = ring.Slots[position];
    ASSERT_EQ(s.RefCount(), 1);
    for (NativeInt c = 0; c < s.Length(); ++c) {
      // A new string's block ends in two zero bytes: the last character and the end.
      const unsigned char expected = c % 4096 == 0 ? 1 : c == s.Length() - 1 ? 0 : Unwritten;
      ASSERT_EQ(static_cast<unsigned char>(s[c]), expected) << position << ":" << c;
      ones += expected == 1;
    }
    EXPECT_EQ(s[s.Length()], 0) << position;
  }
  // The 32,513 characters have marks at 0, 4,096 and so on up to 28,672, eight in all. The longest
  // of the other strings has 16 x 253 + 1 = 4,049 characters, too few for a second mark.
  EXPECT_EQ(ones, 256u + 7u);  // one per string, seven more in the 32,513 characters
}

TEST(RawPerformanceRing, TheRingIsReleasedFirstToLast) {
  TRawPerformanceSingleThread bench(TRawPerformanceSingleThread::Class());
  TRecordingMemoryManager mm;
  std::vector<void*> made;
  {
    // The ring lives in an inner block so that its destructor runs while mm still records. Exactly
    // as many steps as positions means no slot is reused, so made lists the blocks in slot order;
    // clearing the log leaves only the frees of the release.
    TRing<WorkerPositions> ring;
    RawPerformance::RunRingSteps(ring.Slots, WorkerRing, WorkerPositions, bench);
    for (const TMMCall& c : mm.Calls()) made.push_back(c.Out);
    mm.Clear();
  }
  std::vector<void*> freed;
  for (const TMMCall& c : mm.Calls()) {
    ASSERT_EQ(c.Kind, TMMCallKind::Free);
    freed.push_back(c.In);
  }
  EXPECT_EQ(freed, made);
}

TEST(RawPerformanceRing, SamplesThePeakEvery65536Steps) {
  TCountingTraffic traffic(0, false);
  TCountingBenchmark<TRawPerformanceSingleThread> bench(traffic, TRawPerformanceSingleThread::Class());
  TRing<WorkerPositions> ring;
  // The 100 steps after the second sample show that the end of the steps adds none.
  RawPerformance::RunRingSteps(ring.Slots, WorkerRing, 2 * 65536 + 100, bench);
  // One call per step while the ring fills, two after that.
  const std::vector<std::size_t> expected = {2 * 65536 - WorkerPositions, 2 * 131072 - WorkerPositions};
  EXPECT_EQ(bench.SampledAt, expected);
}

// ---- the runs ----

TEST(RawPerformanceSingleThread, AnErrorLeavesTheRunAfterTheRingIsReleased) {
  TCountingTraffic traffic;
  // Ordinals count from 0, so this refuses the 1,001st allocation. The refused call is still
  // counted as made, hence 1,001 allocations against 1,000 frees. The ring has not wrapped by
  // then, so all 1,000 strings are still held when the error strikes.
  traffic.Refuse = [](const TCountingTraffic::TRequest& r) { return r.KindOrdinal == 1000; };
  TCountingBenchmark<TRawPerformanceSingleThread> bench(traffic, TRawPerformanceSingleThread::Class());
  EXPECT_TRUE(Raised<EOutOfMemory>(RunCatching(bench)));
  EXPECT_EQ(traffic.Made(TMMCallKind::Allocate), 1001u);
  EXPECT_EQ(traffic.Made(TMMCallKind::Free), 1000u);
  EXPECT_EQ(traffic.LiveBlocks(), 0u);
  EXPECT_EQ(traffic.StrayBlocks(), 0u);
  EXPECT_EQ(bench.Samples.load(), 0);
}

TEST(RawPerformanceMultiThread, FailingWorkersEndTheRunWithTheirErrorOnceAllHaveEnded) {
  TCountingTraffic traffic(10000);
  // Every worker fails at the same point of its own count, so eight errors arise and the run has
  // to end with one of them. After the refusal a worker only frees, and frees can't be refused.
  traffic.Refuse = [](const TCountingTraffic::TRequest& r) { return !r.MainThread && r.ThreadOrdinal >= 500; };
  TCountingBenchmark<TRawPerformanceMultiThread> bench(traffic, TRawPerformanceMultiThread::Class());
  EXPECT_TRUE(Raised<EOutOfMemory>(RunCatching(bench)));
  // The table can be checked without waiting for workers, unlike in the database tests: here the
  // benchmark thread frees the thread objects itself, and each worker frees its start record.
  EXPECT_EQ(traffic.LiveBlocks(), 0u);
  EXPECT_EQ(traffic.StrayBlocks(), 0u);
  const auto threads = traffic.Threads();
  ASSERT_EQ(threads.size(), 9u);
  for (const auto& thread : threads) {
    if (thread.MainThread) {
      // Eight thread objects and their start records; the objects freed.
      EXPECT_EQ(thread.Of(TMMCallKind::Allocate), 16u);
      EXPECT_EQ(thread.Of(TMMCallKind::Free), 8u);
    } else {
      // The start record, 499 strings and the refused one; its ring released.
      EXPECT_EQ(thread.Of(TMMCallKind::Allocate), 500u);
      EXPECT_EQ(thread.Of(TMMCallKind::Free), 1u + 499u);
    }
    EXPECT_EQ(thread.Of(TMMCallKind::Resize), 0u);
  }
  std::vector<NativeUInt> mainSizes;
  for (const auto& logged : traffic.Log())
    if (logged.MainThread && logged.Call.Kind == TMMCallKind::Allocate) mainSizes.push_back(logged.Call.Size);
  // Both lists are sorted because the order in which objects and start records are allocated is
  // not part of this check. A start record takes two pointers.
  std::vector<NativeUInt> expected(8, sizeof(TRawPerformanceThread));
  expected.insert(expected.end(), 8, 2 * sizeof(void*));
  std::sort(mainSizes.begin(), mainSizes.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(mainSizes, expected);
  // The workers stop after about 500 steps, far short of the first sample at step 65,536.
  EXPECT_EQ(bench.Samples.load(), 0);
}

TEST(RawPerformanceMultiThread, AWorkerThatCannotBeCreatedEndsTheRunBeforeAnyStarts) {
  TCountingTraffic traffic;
  int workerObjects = 0;
  traffic.Refuse = [&](const TCountingTraffic::TRequest& r) {
    // The counter stands last so that only requests for a thread object on the benchmark thread
    // advance it; the third is refused.
    return r.MainThread && r.Size == sizeof(TRawPerformanceThread) && ++workerObjects == 3;
  };
  TCountingBenchmark<TRawPerformanceMultiThread> bench(traffic, TRawPerformanceMultiThread::Class());
  EXPECT_TRUE(Raised<EOutOfMemory>(RunCatching(bench)));
  EXPECT_EQ(traffic.Threads().size(), 1u);  // no worker ran
  // Two objects and the refused third, with no start record among them: all workers are created
  // before the first is started. The two objects already made must be freed again.
  EXPECT_EQ(traffic.Made(TMMCallKind::Allocate), 3u);
  EXPECT_EQ(traffic.LiveBlocks(), 0u);
}
