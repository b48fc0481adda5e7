// The database workload: the object kinds, the traffic and writes of each phase, the
// bound of the lists, the strings of the last phase, the peak samples, whole runs with
// one and eight workers, and runs that end with an error wherever it strikes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <atomic>
#include <functional>
#include <set>
#include <memory>
#include <string>
#include <vector>

#include "benchmarks/allocation/OrvelDBBenchmarkUnit.h"
#include "framework/PointerList.h"
#include "framework/Random.h"
#include "framework/StringList.h"
#include "platform/Errors.h"
#include "tests/allocation_raw/RawTestSupport.h"
#include "tests/support/RecordingMemoryManager.h"

using namespace RawTest;
using OrvelDB::TTestThread;

namespace {

constexpr NativeUInt P = sizeof(void*);
constexpr unsigned char Unwritten = 0xAA;

// The instance blocks of the seven kinds: a pointer per pointer field, the class
// pointer included, and the other fields' bytes.
const std::vector<NativeUInt> KindSizes = {
    8 * P + 24,  // string list
    P,           // root object
    2 * P + 8,   // pointer list
    2 * P + 4,   // bit set
    2 * P + 4,   // collection item
    4 * P + 8,   // collection
    P,           // abstract stream
};

bool IsKindSize(NativeUInt size) { return std::find(KindSizes.begin(), KindSizes.end(), size) != KindSizes.end(); }

// A table that fills new blocks with 0xAA; BeforeWithBlock runs ahead of every call
// with the block passed in and its size (null and 0 for none).
class TCheckedBlocks : public TCountingTraffic {
 public:
  TCheckedBlocks() : TCountingTraffic(0, true) {}
  std::function<void(const TRequest&, const unsigned char* block, NativeUInt size)> BeforeWithBlock;

 protected:
  void* Substitute(const TRequest& request) override {
    if (request.Kind != TMMCallKind::Allocate) return nullptr;
    void* p = std::malloc(request.Size);
    std::memset(p, Unwritten, request.Size);
    return p;
  }
  void BeforeCall(const TRequest& request) override {
    if (request.In == nullptr) BeforeWithBlock(request, nullptr, 0);
  }
  void Releasing(const TRequest& request, const TBlock& block) override {
    BeforeWithBlock(request, static_cast<const unsigned char*>(request.In), block.Size);
  }
};

// Runs a database benchmark of the test's class and waits until its workers are gone.
struct TOrvelRun {
  TWorkerTraffic Traffic;
  TOrvelTestClass Class;
  TCountingBenchmark<TOrvelBenchmark> Bench;
  std::exception_ptr Error;
  TOrvelRun(std::int32_t threads, std::int32_t iterations, std::size_t loggedCalls = 0)
      : Traffic(loggedCalls), Class(threads, iterations), Bench(Traffic, Class) {}
  // Runs and waits for the workers that were created; false when they never finished.
  bool Run(int createdWorkers) {
    Error = RunCatching(Bench);
    return Traffic.WaitForFreedWorkers(createdWorkers);
  }
};

}  // namespace

// ---- the object kinds ----

class ObjectKind : public testing::TestWithParam<int> {};

TEST_P(ObjectKind, OneZeroFilledBlockOfTheInstanceSizeAndNothingElse) {
  const int kind = GetParam();
  TRecordingMemoryManager mm;
  TObject* object = OrvelDB::CreateObjectOfKind(kind);
  auto calls = mm.Calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].Kind, TMMCallKind::Allocate);
  EXPECT_EQ(calls[0].Size, KindSizes[kind]);
  EXPECT_EQ(calls[0].Out, static_cast<void*>(object));
  const auto* bytes = reinterpret_cast<const unsigned char*>(object);
  for (NativeUInt i = P; i < KindSizes[kind]; ++i) ASSERT_EQ(bytes[i], 0) << i;
  void* block = object;
  mm.Clear();
  delete object;
  calls = mm.Calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].Kind, TMMCallKind::Free);
  EXPECT_EQ(calls[0].In, block);
}

INSTANTIATE_TEST_SUITE_P(Seven, ObjectKind, testing::Range(0, OrvelDB::ObjectKindCount));

TEST(ObjectKinds, AnIndexOutsideTheSevenRaisesTheRangeErrorWithoutACall) {
  TRecordingMemoryManager mm;
  for (std::int32_t kind : {-1, OrvelDB::ObjectKindCount, 1000})
    EXPECT_THROW(OrvelDB::CreateObjectOfKind(kind), ERangeError) << kind;
  EXPECT_EQ(mm.CallCount(), 0u);
}

// ---- phase 1: raw blocks ----

TEST(OrvelRawBlockPhase, FirstStepsAfterTheResetAllocateTheDrawnSizes) {
  TOrvelTestClass cls(1, 5);
  TOrvelBenchmark bench(cls);
  ResetRandom();
  TRecordingMemoryManager mm;
  OrvelDB::RunRawBlockPhase(bench);
  const auto calls = mm.Calls();
  using K = TMMCallKind;
  // The list; step 0 draws size 0 and adds a null item (the first item array); steps 1
  // to 5 allocate and delete nothing, the fifth item growing the array to 8.
  const std::vector<std::pair<K, NativeUInt>> expected = {
      {K::Allocate, sizeof(TList)}, {K::Allocate, 4 * P}, {K::Allocate, 14107}, {K::Allocate, 4471},
      {K::Allocate, 5221},          {K::Allocate, 6098},  {K::Resize, 8 * P},   {K::Allocate, 1343},
      {K::Free, 0},                 {K::Free, 0},         {K::Free, 0},         {K::Free, 0},
      {K::Free, 0},                 {K::Free, 0},         {K::Free, 0}};
  ASSERT_EQ(calls.size(), expected.size());
  for (std::size_t i = 0; i < calls.size(); ++i) {
    EXPECT_EQ(calls[i].Kind, expected[i].first) << i;
    EXPECT_EQ(calls[i].Size, expected[i].second) << i;
  }
  // The blocks last to first (the null item without a call), the item array, the list.
  const std::vector<void*> freed = {calls[8].In, calls[9].In, calls[10].In, calls[11].In,
                                    calls[12].In, calls[13].In, calls[14].In};
  const std::vector<void*> blocks = {calls[7].Out, calls[5].Out, calls[4].Out, calls[3].Out,
                                     calls[2].Out, calls[6].Out, calls[0].Out};
  EXPECT_EQ(freed, blocks);
}

TEST(OrvelRawBlockPhase, MarksEveryBlockAtEach4096thByteAndAtItsLastByte) {
  TOrvelTestClass cls(1, 3000);
  TOrvelBenchmark bench(cls);
  ResetRandom();
  TCheckedBlocks mm;
  std::size_t checked = 0, wrong = 0;
  mm.BeforeWithBlock = [&](const TCountingTraffic::TRequest& request, const unsigned char* block, NativeUInt size) {
    // The list and its item array hold pointers: a size that is no multiple of a
    // pointer is a raw block's.
    if (request.Kind != TMMCallKind::Free || size % P == 0) return;
    ++checked;
    for (NativeUInt offset = 0; offset < size; ++offset) {
      const unsigned char expected = offset % 4096 == 0 || offset == size - 1 ? 13 : Unwritten;
      wrong += block[offset] != expected;
    }
  };
  OrvelDB::RunRawBlockPhase(bench);
  EXPECT_GT(checked, 2000u);
  EXPECT_EQ(wrong, 0u);
  EXPECT_EQ(mm.LiveBlocks(), 0u);
  EXPECT_EQ(mm.StrayBlocks(), 0u);
  // Every allocation freed: the null items cost no call either way.
  EXPECT_EQ(mm.Made(TMMCallKind::Free), mm.Made(TMMCallKind::Allocate));
}

// ---- phase 2: small objects ----

TEST(OrvelSmallObjectPhase, ListsEndEveryStepWithAtMost2047ItemsAndObjectsStayZero) {
  TOrvelTestClass cls(1, 30000);
  TOrvelBenchmark bench(cls);
  ResetRandom();
  TCheckedBlocks mm;
  std::size_t allocations = 0, live = 0, maxLive = 0, nonZero = 0, missedFrees = 0;
  bool mustFree = false;
  std::vector<NativeUInt> arraySizes, objectSizes;
  mm.BeforeWithBlock = [&](const TCountingTraffic::TRequest& request, const unsigned char* block, NativeUInt size) {
    const bool objectFreed = request.Kind == TMMCallKind::Free && IsKindSize(size);
    // A list of 2,048 items deletes one at once.
    if (mustFree) missedFrees += !objectFreed;
    mustFree = false;
    if (objectFreed) {
      --live;
      for (NativeUInt i = P; i < size; ++i) nonZero += block[i] != 0;
    } else if (request.Kind == TMMCallKind::Resize) {
      arraySizes.push_back(request.Size);
    } else if (request.Kind == TMMCallKind::Allocate && ++allocations > 1) {  // the first is the list
      if (IsKindSize(request.Size)) {
        objectSizes.push_back(request.Size);
        maxLive = std::max(maxLive, ++live);
        mustFree = live == 2048;
      } else {
        arraySizes.push_back(request.Size);
      }
    }
  };
  OrvelDB::RunSmallObjectPhase(bench);
  EXPECT_EQ(objectSizes.size(), 30001u);
  EXPECT_EQ(maxLive, 2048u);
  EXPECT_EQ(missedFrees, 0u);
  EXPECT_EQ(nonZero, 0u);
  EXPECT_EQ(mm.LiveBlocks(), 0u);
  EXPECT_EQ(mm.StrayBlocks(), 0u);
  std::sort(objectSizes.begin(), objectSizes.end());
  objectSizes.erase(std::unique(objectSizes.begin(), objectSizes.end()), objectSizes.end());
  std::vector<NativeUInt> kinds = KindSizes;
  std::sort(kinds.begin(), kinds.end());
  kinds.erase(std::unique(kinds.begin(), kinds.end()), kinds.end());
  EXPECT_EQ(objectSizes, kinds);
  // 4, 8, 12, 28, ... 1,695 and 2,118 items: room for 2,048, so it grows no more.
  const std::vector<NativeUInt> items = {4,   8,   12,  28,  44,  60,  76,   95,   118,  147,  183,
                                         228, 285, 356, 445, 556, 695, 868, 1085, 1356, 1695, 2118};
  std::vector<NativeUInt> expected;
  for (NativeUInt n : items) expected.push_back(n * P);
  EXPECT_EQ(arraySizes, expected);
}

// ---- phase 3: short strings ----

TEST(OrvelShortStringPhase, StringsOfOneTo250LettersGrowInPlaceAndTheLastStaysWithText) {
  TOrvelTestClass cls(1, 4096);
  TOrvelBenchmark bench(cls);
  ResetRandom();
  TCheckedBlocks mm;
  // A string is made as a block of 10 bytes (the list and its array are larger) and
  // followed through its resizes.
  std::set<const void*> strings;
  std::size_t made = 0, resized = 0, wrongResizes = 0, freed = 0, wrongStrings = 0;
  NativeInt shortest = 1000, longest = 0;
  auto lettersOnly = [](const unsigned char* block, NativeInt length) {
    for (NativeInt i = 0; i < length; ++i)
      if (block[StringHeaderSize + i] != 'A') return false;
    return true;
  };
  mm.BeforeWithBlock = [&](const TCountingTraffic::TRequest& request, const unsigned char* block, NativeUInt) {
    if (strings.count(block) == 0) return;
    const auto* header = reinterpret_cast<const TStringHeader*>(block);
    if (request.Kind == TMMCallKind::Resize) {
      // Appending one letter to a unique string: its new length + 9.
      ++resized;
      wrongResizes += header->RefCount != 1 || request.Size != static_cast<NativeUInt>(header->Length) + 10 ||
                      !lettersOnly(block, header->Length);
    } else {
      ++freed;
      shortest = std::min<NativeInt>(shortest, header->Length);
      longest = std::max<NativeInt>(longest, header->Length);
      wrongStrings += header->RefCount != 0 || !lettersOnly(block, header->Length) ||
                      block[StringHeaderSize + header->Length] != 0;
    }
  };
  mm.After = [&](const TCountingTraffic::TRequest& request, void* out) {
    if (request.Kind == TMMCallKind::Allocate && request.Size == 10) {
      ++made;
      strings.insert(out);
    } else if (request.Kind != TMMCallKind::Allocate && strings.erase(request.In) != 0 && out != nullptr) {
      strings.insert(out);
    }
  };
  TString text;
  OrvelDB::RunShortStringPhase(bench, text);
  EXPECT_EQ(made, 4097u);
  EXPECT_GT(resized, 4097u * 100);
  EXPECT_EQ(wrongResizes, 0u);
  EXPECT_EQ(freed, 4096u);  // all but the one that text still holds
  EXPECT_EQ(wrongStrings, 0u);
  EXPECT_EQ(shortest, 1);
  EXPECT_EQ(longest, 250);
  ASSERT_FALSE(text.Empty());
  EXPECT_EQ(text.RefCount(), 1);
  EXPECT_GE(text.Length(), 1);
  EXPECT_LE(text.Length(), 250);
  EXPECT_TRUE(lettersOnly(static_cast<const unsigned char*>(text.Block()), text.Length()));
  EXPECT_EQ(mm.LiveBlocks(), 1u);
  text.Release();
  EXPECT_EQ(mm.LiveBlocks(), 0u);
}

// ---- peak samples ----

struct TSampleRow {
  const char* Label;
  void (*Phase)(TOrvelBenchmark&);
  std::int32_t Iterations;
  int Samples;
};

void PrintTo(const TSampleRow& row, std::ostream* os) { *os << row.Label; }

void ShortStringPhase(TOrvelBenchmark& bench) {
  TString text;
  OrvelDB::RunShortStringPhase(bench, text);
}

class OrvelPhaseSamples : public testing::TestWithParam<TSampleRow> {};

TEST_P(OrvelPhaseSamples, AtStepZeroAndEveryIntervalAfterIt) {
  const TSampleRow& row = GetParam();
  TCountingTraffic traffic(0, false);
  TOrvelTestClass cls(1, row.Iterations);
  TCountingBenchmark<TOrvelBenchmark> bench(traffic, cls);
  ResetRandom();
  row.Phase(bench);
  EXPECT_EQ(bench.Samples.load(), row.Samples);
}

INSTANTIATE_TEST_SUITE_P(
    Phases, OrvelPhaseSamples,
    testing::Values(TSampleRow{"RawBlocksBeforeSecond", &OrvelDB::RunRawBlockPhase, 65535, 1},
                    TSampleRow{"RawBlocksAtSecond", &OrvelDB::RunRawBlockPhase, 65536, 2},
                    TSampleRow{"SmallObjectsAtSecond", &OrvelDB::RunSmallObjectPhase, 65536, 2},
                    TSampleRow{"ShortStringsBeforeSecond", &ShortStringPhase, 4095, 1},
                    TSampleRow{"ShortStringsAtSecond", &ShortStringPhase, 4096, 2}),
    [](const auto& info) { return std::string(info.param.Label); });

// ---- whole runs ----

class OrvelOneWorker : public testing::TestWithParam<std::int32_t> {};

TEST_P(OrvelOneWorker, EveryPhaseRunsOneStepMoreThanTheIterationCount) {
  const std::int32_t k = GetParam();
  TOrvelRun run(1, k, 100000);
  ASSERT_TRUE(run.Run(1));
  ASSERT_FALSE(run.Error) << MessageOf(run.Error);
  std::size_t mainAllocations = 0, mainFrees = 0, workerAllocations = 0, strings = 0, objects = 0;
  for (const auto& logged : run.Traffic.Log()) {
    const TMMCall& call = logged.Call;
    if (logged.MainThread) {
      mainAllocations += call.Kind == TMMCallKind::Allocate;
      mainFrees += call.Kind == TMMCallKind::Free;
    } else if (call.Kind == TMMCallKind::Allocate) {
      ++workerAllocations;
      strings += call.Size == 10;
      objects += IsKindSize(call.Size);
    }
  }
  // The worker and its start record; the worker frees both.
  EXPECT_EQ(mainAllocations, 2u);
  EXPECT_EQ(mainFrees, 0u);
  // Each phase: its list, its item array and k + 1 items, but the null block of step 0.
  EXPECT_EQ(workerAllocations, 3u * k + 8);
  EXPECT_EQ(strings, k + 1u);
  // The lists of the raw-block and small-object phases have the pointer list's
  // instance size too.
  EXPECT_EQ(objects, k + 1u + 2);
  EXPECT_EQ(run.Traffic.LiveBlocks(), 0u);
  EXPECT_EQ(run.Traffic.StrayBlocks(), 0u);
  EXPECT_EQ(run.Bench.Samples.load(), 3);
}

INSTANTIATE_TEST_SUITE_P(FewIterations, OrvelOneWorker, testing::Values(0, 1, 2));

TEST(OrvelWorkers, EightWorkersEachReleaseTheSemaphoreAndFreeThemselves) {
  TOrvelRun run(8, 500, 0);
  ASSERT_TRUE(run.Run(8));
  ASSERT_FALSE(run.Error) << MessageOf(run.Error);
  const auto threads = run.Traffic.Threads();
  ASSERT_EQ(threads.size(), 9u);
  for (const auto& thread : threads) {
    if (!thread.MainThread) continue;
    EXPECT_EQ(thread.Of(TMMCallKind::Allocate), 16u);
    EXPECT_EQ(thread.Of(TMMCallKind::Free), 0u);
  }
  EXPECT_EQ(run.Traffic.Made(TMMCallKind::Allocate), run.Traffic.Made(TMMCallKind::Free));
  EXPECT_EQ(run.Traffic.LiveBlocks(), 0u);
  EXPECT_EQ(run.Traffic.StrayBlocks(), 0u);
  EXPECT_EQ(run.Bench.Samples.load(), 8 * 3);
}

// ---- runs that fail ----

TEST(OrvelWorkers, AFailureAnywhereInTheWorkEndsTheRunWithItAndFreesEverything) {
  std::size_t workerCalls = 0;
  {
    TOrvelRun clean(1, 20);
    ASSERT_TRUE(clean.Run(1));
    ASSERT_FALSE(clean.Error);
    for (const auto& thread : clean.Traffic.Threads())
      if (!thread.MainThread)
        for (std::size_t calls : thread.Calls) workerCalls += calls;
  }
  ASSERT_GT(workerCalls, 200u);
  // Every call of the first two phases and the start of the third, then a sample.
  std::size_t failed = 0;
  for (std::size_t ordinal = 1; ordinal < workerCalls - 2; ordinal += ordinal < 150 ? 1 : 37) {
    TOrvelRun run(1, 20);
    bool refused = false;
    run.Traffic.Refuse = [&](const TCountingTraffic::TRequest& r) {
      return !r.MainThread && r.ThreadOrdinal == ordinal && (refused = true);
    };
    ASSERT_TRUE(run.Run(1)) << ordinal;
    // A free at that ordinal cannot be refused: the run then succeeds.
    EXPECT_EQ(Raised<EOutOfMemory>(run.Error), refused) << ordinal << ": " << MessageOf(run.Error);
    failed += refused;
    EXPECT_EQ(run.Traffic.LiveBlocks(), 0u) << ordinal;
    EXPECT_EQ(run.Traffic.StrayBlocks(), 0u) << ordinal;
  }
  EXPECT_GT(failed, 50u);
}

TEST(OrvelWorkers, TheOtherWorkersFinishWhenOneFails) {
  TOrvelRun run(4, 1500);
  std::atomic<bool> chosen{false};
  run.Traffic.Refuse = [&](const TCountingTraffic::TRequest& r) {
    // The first worker to reach its 1,000th call fails there.
    return !r.MainThread && r.ThreadOrdinal == 1000 && !chosen.exchange(true);
  };
  ASSERT_TRUE(run.Run(4));
  EXPECT_TRUE(Raised<EOutOfMemory>(run.Error)) << MessageOf(run.Error);
  // Three workers sample three times, the failed one once, in its first phase.
  EXPECT_EQ(run.Bench.Samples.load(), 3 * 3 + 1);
  EXPECT_EQ(run.Traffic.LiveBlocks(), 0u);
  EXPECT_EQ(run.Traffic.StrayBlocks(), 0u);
}

TEST(OrvelWorkers, AWorkerThatCannotBeCreatedEndsTheRunOnceTheStartedOnesFinish) {
  TOrvelRun run(4, 500);
  int workerObjects = 0;
  run.Traffic.Refuse = [&](const TCountingTraffic::TRequest& r) {
    return r.MainThread && r.Size == sizeof(TTestThread) && ++workerObjects == 3;
  };
  ASSERT_TRUE(run.Run(2));
  EXPECT_TRUE(Raised<EOutOfMemory>(run.Error)) << MessageOf(run.Error);
  EXPECT_EQ(run.Traffic.Threads().size(), 3u);
  EXPECT_EQ(run.Bench.Samples.load(), 2 * 3);
  EXPECT_EQ(run.Traffic.LiveBlocks(), 0u);
}
