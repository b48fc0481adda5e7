// The MemFree benchmarks' traffic and samples, and what every benchmark of the family
// gives back when the memory manager refuses a request.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "benchmarks/access/MemFreeBenchmark1Unit.h"
#include "benchmarks/access/MemFreeBenchmark2Unit.h"
#include "benchmarks/access/SortExtendedArrayBenchmark1Unit.h"
#include "benchmarks/access/SortExtendedArrayBenchmark2Unit.h"
#include "benchmarks/access/SortIntArrayBenchmark1Unit.h"
#include "benchmarks/access/SortIntArrayBenchmark2Unit.h"
#include "platform/Errors.h"
#include "platform/Thread.h"
#include "tests/access_sort/SortTestSupport.h"

using namespace SortTest;

// ---- MemFree1's heavy work ----

TEST(MemFree1, HeavyWorkAllocatesRisingSizesFromOneTo601BytesThenFreesThemInOrder) {
  using MemFreeBenchmark1Unit::BlockCount;
  TRecordingMemoryManager mm;
  MemFreeBenchmark1Unit::AllocateAndFreeRisingBlocks();
  const std::vector<TMMCall> calls = mm.Calls();
  // The checks below rely on this layout: index 0 is the pointer array, 1 to BlockCount the
  // blocks, the next BlockCount their frees, and the last one the array's free.
  ASSERT_EQ(calls.size(), static_cast<std::size_t>(1 + 2 * BlockCount + 1));
  // The pointer array: the array header and 600000 pointers.
  EXPECT_EQ(calls[0].Kind, TMMCallKind::Allocate);
  EXPECT_EQ(calls[0].Size, 8 + sizeof(void*) * 600000);
  std::map<NativeUInt, int> blocksOfSize;
  for (NativeInt i = 0; i < BlockCount; ++i) {
    const TMMCall& call = calls[1 + i];
    ASSERT_EQ(call.Kind, TMMCallKind::Allocate) << i;
    if (i > 0) {
      // Block i sits at index 1 + i, so index i is the block before it. Block 0 has no
      // predecessor, since index 0 is the pointer array.
      const NativeUInt previous = calls[i].Size;
      ASSERT_TRUE(call.Size == previous || call.Size == previous + 1) << i << ": " << call.Size;
    }
    ++blocksOfSize[call.Size];
  }
  EXPECT_EQ(calls[1].Size, 1u);
  EXPECT_EQ(calls[BlockCount].Size, 601u);
  ASSERT_EQ(blocksOfSize.size(), 601u);
  // Between the ends every size is held for about 1000 consecutive blocks.
  for (NativeUInt size = 2; size <= 600; ++size) {
    // The band allows one block of rounding at either end of a size's run. Sizes 1 and 601 are
    // left out: of 600000 blocks the other 599 sizes take about 599000, and the two ends share the
    // rest.
    EXPECT_GE(blocksOfSize[size], 999) << size;
    EXPECT_LE(blocksOfSize[size], 1001) << size;
  }
  for (NativeInt i = 0; i < BlockCount; ++i) {
    const TMMCall& call = calls[1 + BlockCount + i];
    ASSERT_EQ(call.Kind, TMMCallKind::Free) << i;
    // All the blocks are live together before the first free, so their addresses differ and
    // matching addresses proves the order of the frees.
    ASSERT_EQ(call.In, calls[1 + i].Out) << i;
  }
  EXPECT_EQ(calls.back().Kind, TMMCallKind::Free);
  EXPECT_EQ(calls.back().In, calls[0].Out);
}

// ---- MemFree2 ----

TEST(MemFree2, SamplesOnceAfterItsPauseAndAllocatesNothingButTheWorker) {
  TRecordingMemoryManager mm;
  TSampleLog log(&mm);
  TSampled<TMemFreeThreads2> benchmark;
  // Taken before the run, so the measured time includes the start of the worker. That is why only
  // a lower bound can be checked.
  const auto start = std::chrono::steady_clock::now();
  benchmark.RunBenchmark();
  const std::vector<TMMCall> calls = mm.Calls();
  ASSERT_EQ(calls.size(), 4u);
  EXPECT_EQ(calls[0].Kind, TMMCallKind::Allocate);
  EXPECT_EQ(calls[0].Size, sizeof(MemFreeBenchmark2Unit::TMemFreeThread2));
  EXPECT_EQ(calls[1].Kind, TMMCallKind::Allocate);
  EXPECT_EQ(calls[1].Size, 2 * sizeof(void*));
  EXPECT_EQ(calls[2].Kind, TMMCallKind::Free);
  EXPECT_EQ(calls[2].In, calls[1].Out);
  EXPECT_EQ(calls[3].Kind, TMMCallKind::Free);
  EXPECT_EQ(calls[3].In, calls[0].Out);
  const std::vector<TSample> samples = log.Samples();
  ASSERT_EQ(samples.size(), 1u);
  // The three calls are the two allocations and the free of the start record. The worker object is
  // still live when the sample is taken.
  EXPECT_EQ(samples[0].CallsBefore, 3u);
  EXPECT_NE(samples[0].ThreadId, CurrentThreadId());
  // A sleep never ends early: the sample comes after the whole pause.
  EXPECT_GE(samples[0].Time - start, std::chrono::milliseconds(MemFreeBenchmark2Unit::PauseMs));
}

// ---- refused requests ----

// Refuses the nth request (1-based) of one kind whose size passes a test.
std::function<bool(const TCountingTraffic::TRequest&)> RefuseNth(TMMCallKind kind,
                                                                  std::function<bool(NativeUInt)> sizeTest, int nth) {
  // Copying a std::function copies what it captured. The shared counter keeps one count across all
  // copies of this predicate.
  auto seen = std::make_shared<int>(0);
  // The order of the tests matters, because the counter moves only for a request of the right kind
  // and size. With nth = 3 the matching requests give false, false, true and then false again, so
  // exactly one is refused.
  return [=](const TCountingTraffic::TRequest& r) { return r.Kind == kind && sizeTest(r.Size) && ++*seen == nth; };
}

struct TRefusalCase {
  const char* Name;
  std::function<void()> Run;  // the run, with its samples going to the active log
  // A function that builds the predicate, not a ready predicate, so a repeated run starts with a
  // new counter at zero.
  std::function<bool(const TCountingTraffic::TRequest&)> (*Refusal)();
  std::size_t Samples;
};

void PrintTo(const TRefusalCase& c, std::ostream* os) { *os << c.Name; }

// Gives each benchmark class a plain function whose address fits the Run field. The benchmark is a
// local object, so it is also destroyed when the error leaves RunBenchmark, before the live blocks
// are counted.
template <class TBench>
void RunSampled() {
  TSampled<TBench> benchmark;
  benchmark.RunBenchmark();
}

class RefusedRequest : public testing::TestWithParam<TRefusalCase> {};

TEST_P(RefusedRequest, EndsTheRunWithOutOfMemoryAndLeavesNoBlockBehind) {
  const TRefusalCase& c = GetParam();
  TTrackingManager mm;
  // Set before the run, so the count includes the allocation of the worker objects.
  mm.Refuse = c.Refusal();
  TSampleLog log(&mm);
  try {
    // For the benchmark rows the refusal may happen in a worker thread, so the error has to be
    // carried to this thread to be caught here.
    c.Run();
    ADD_FAILURE() << "no error raised";
  } catch (const EOutOfMemory& e) {
    EXPECT_STREQ(e.what(), "Out of memory");
  }
  EXPECT_EQ(mm.LiveBlocks(), 0u);
  // Samples taken before the refusal, or by workers that were not hit by it, stay in the log.
  EXPECT_EQ(log.Samples().size(), c.Samples);
}

// The sample counts follow from where the refusal falls. Growth to 700 elements is the 200th
// resize of the only pass. List object 1500 is the 499th of the second pass, after 1001 lists and
// one sample. In the four-worker quicksort one worker fails in its first pass and three finish ten
// passes, giving 30. In MemFree1HeavyWork request 1001 comes after the pointer array and 999
// blocks, which all have to be given back.
INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedRequest,
    testing::Values(
        // A single worker stops where it is: before its first sample, or in its second pass.
        TRefusalCase{"SelectionIntegersGrowth", &RunSampled<TSortIntArrayThreads>,
                     [] { return RefuseNth(TMMCallKind::Resize, [](NativeUInt s) { return s == 8 + 4 * 700; }, 1); },
                     0},
        TRefusalCase{"QuickSortIntegersItemArray", &RunSampled<TQuickSortIntArrayThreads>,
                     [] {
                       // The lists grow from 500 items, so 502 pointers is the item array of the
                       // third list, well before the first sample.
                       return RefuseNth(TMMCallKind::Allocate, [](NativeUInt s) { return s == 502 * sizeof(void*); }, 1);
                     },
                     0},
        TRefusalCase{"QuickSortIntegersListObject", &RunSampled<TQuickSortIntArrayThreads>,
                     [] { return RefuseNth(TMMCallKind::Allocate, [](NativeUInt s) { return s == ListObjectSize; }, 1500); },
                     1},
        // One of four workers fails before its sample; the other three finish.
        TRefusalCase{"SelectionExtendedsResize", &RunSampled<TSortExtendedArrayThreads>,
                     [] { return RefuseNth(TMMCallKind::Resize, [](NativeUInt) { return true; }, 5); }, 3},
        TRefusalCase{"SelectionExtendedsBlock", &RunSampled<TSortExtendedArrayThreads>,
                     [] { return RefuseNth(TMMCallKind::Allocate, [](NativeUInt s) { return s == 1600; }, 2); }, 3},
        TRefusalCase{"QuickSortExtendedsListObject", &RunSampled<TQuickSortExtendedArrayThreads>,
                     [] { return RefuseNth(TMMCallKind::Allocate, [](NativeUInt s) { return s == ListObjectSize; }, 1); },
                     30},
        TRefusalCase{"QuickSortExtendedsItemArray", &RunSampled<TQuickSortExtendedArrayThreads>,
                     [] {
                       // An item array has at least 100 pointers. The 1600 bytes of a new
                       // 100-element block would pass that bound too, so they are excluded. With
                       // 8-byte pointers an array of 200 items is also 1600 bytes and is passed
                       // over for the next match.
                       return RefuseNth(TMMCallKind::Allocate,
                                        [](NativeUInt s) { return s >= 100 * sizeof(void*) && s != 1600; }, 1);
                     },
                     30},
        TRefusalCase{"QuickSortExtendedsResize", &RunSampled<TQuickSortExtendedArrayThreads>,
                     [] { return RefuseNth(TMMCallKind::Resize, [](NativeUInt) { return true; }, 1); }, 30},
        // Before any worker starts: the third worker object.
        TRefusalCase{"FourWorkersThirdObject", &RunSampled<TQuickSortExtendedArrayThreads>,
                     [] {
                       // The worker objects are allocated before the first thread starts. Two of
                       // them exist when the third is refused, and both must be freed although
                       // neither has run.
                       return RefuseNth(TMMCallKind::Allocate,
                                        [](NativeUInt s) {
                                          return s == sizeof(SortExtendedArrayBenchmark2Unit::TSortExtendedArrayThread);
                                        },
                                        3);
                     },
                     0},
        TRefusalCase{"MemFree1HeavyWork", &MemFreeBenchmark1Unit::AllocateAndFreeRisingBlocks,
                     [] { return RefuseNth(TMMCallKind::Allocate, [](NativeUInt) { return true; }, 1001); }, 0},
        TRefusalCase{"MemFree1PointerArray", &MemFreeBenchmark1Unit::AllocateAndFreeRisingBlocks,
                     [] { return RefuseNth(TMMCallKind::Allocate, [](NativeUInt) { return true; }, 1); }, 0}),
    [](const testing::TestParamInfo<TRefusalCase>& info) { return std::string(info.param.Name); });
