// The run of a benchmark's workers: creation, priorities, the Benchmark field, the
// order of starting and freeing, and the error of a failed body.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "benchmarks/access/BenchmarkWorkers.h"
#include "benchmarks/access/MemFreeBenchmark2Unit.h"
#include "platform/Errors.h"
#include "tests/access_sort/SortTestSupport.h"

using namespace BenchmarkWorkers;

namespace {

// What a probe worker saw of itself while its body ran.
struct TSeen {
  bool Ran;
  TThreadPriority Priority;
  bool FreeOnTerminate;
  TQuillbarDEVazezmark* Benchmark;
};

// Handing out indexes atomically gives each probe its own slot in seen and raises, so bodies
// running at the same time never write the same element.
std::atomic<int> createdProbes{0};
TSeen seen[MaxWorkers];
// The error that probe i raises, or 0 for none; 1 range, 2 overflow.
int raises[MaxWorkers];

class TProbeWorker : public TBenchmarkThread {
 public:
  // fetch_add returns the value before the increment, so the first probe after a reset takes index
  // 0, and the indexes follow the order of creation.
  TProbeWorker() : index_(createdProbes.fetch_add(1)) {}

 protected:
  void Execute() override {
    // The slot is filled before any error is raised, so a failing worker still counts as Ran.
    seen[index_] = {true, PriorityForTests(), FreeOnTerminate, Benchmark};
    if (raises[index_] == 1) throw ERangeError();
    if (raises[index_] == 2) throw EIntOverflow();
  }

 private:
  int index_;
};

// Needed before every RunWorkers call: the counter outlives a test, and without the reset the next
// probes would index past the MaxWorkers slots.
void ResetProbes() {
  createdProbes = 0;
  for (int i = 0; i < MaxWorkers; ++i) {
    seen[i] = {};
    raises[i] = 0;
  }
}

// The benchmark itself is never run here; the tests only compare its address with the one each
// worker saw.
std::unique_ptr<TQuillbarDEVazezmark> AnyBenchmark() {
  return std::unique_ptr<TQuillbarDEVazezmark>(TMemFreeThreads2::Class().Create());
}

}  // namespace

TEST(BenchmarkWorkers, FourWorkersRunWithRisingPrioritiesAndAreFreedInOrder) {
  ResetProbes();
  auto benchmark = AnyBenchmark();
  // Declared after the benchmark, so that call 0 is the first worker object and not something the
  // benchmark allocated.
  TRecordingMemoryManager mm;
  RunWorkers<TProbeWorker>(*benchmark, FourWorkers);
  const TThreadPriority expected[] = {TThreadPriority::Lower, TThreadPriority::Normal, TThreadPriority::Higher,
                                      TThreadPriority::Highest};
  for (int i = 0; i < 4; ++i) {
    EXPECT_TRUE(seen[i].Ran) << i;
    EXPECT_EQ(seen[i].Priority, expected[i]) << i;
    EXPECT_FALSE(seen[i].FreeOnTerminate) << i;
    EXPECT_EQ(seen[i].Benchmark, benchmark.get()) << i;
  }
  // Four objects, then the four start records; the objects are freed last, in order.
  const std::vector<TMMCall> calls = mm.Calls();
  // 4 objects + 4 start records + 8 frees = 16. Positions 0 to 3 and 12 to 15 are checked one by
  // one; the eight between them only through the totals below.
  ASSERT_EQ(calls.size(), 16u);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(calls[i].Kind, TMMCallKind::Allocate);
    EXPECT_EQ(calls[i].Size, sizeof(TProbeWorker));
    EXPECT_EQ(calls[12 + i].Kind, TMMCallKind::Free);
    EXPECT_EQ(calls[12 + i].In, calls[i].Out) << i;
  }
  EXPECT_EQ(SortTest::CountOf(calls, TMMCallKind::Allocate), 8u);
  EXPECT_EQ(SortTest::CountOf(calls, TMMCallKind::Free), 8u);
}

TEST(BenchmarkWorkers, OneWorkerKeepsTheNormalPriority) {
  ResetProbes();
  auto benchmark = AnyBenchmark();
  RunWorkers<TProbeWorker>(*benchmark, OneWorker);
  EXPECT_EQ(createdProbes, 1);
  EXPECT_TRUE(seen[0].Ran);
  EXPECT_EQ(seen[0].Priority, TThreadPriority::Normal);
  EXPECT_EQ(seen[0].Benchmark, benchmark.get());
}

struct TFailureCase {
  const char* Name;
  int Raises[MaxWorkers];
  const char* Message;
};

// GoogleTest finds this overload by its name and prints the case's name instead of its raw bytes.
void PrintTo(const TFailureCase& c, std::ostream* os) { *os << c.Name; }

class BenchmarkWorkersFailure : public testing::TestWithParam<TFailureCase> {};

TEST_P(BenchmarkWorkersFailure, RaisesTheFirstErrorInListOrderOnceAllAreFreed) {
  const TFailureCase& c = GetParam();
  ResetProbes();
  // Has to follow ResetProbes, which clears raises.
  for (int i = 0; i < MaxWorkers; ++i) raises[i] = c.Raises[i];
  auto benchmark = AnyBenchmark();
  SortTest::TTrackingManager mm;
  try {
    RunWorkers<TProbeWorker>(*benchmark, FourWorkers);
    ADD_FAILURE() << "no error raised";
  } catch (const EQuillbarError& e) {
    EXPECT_STREQ(e.what(), c.Message);
  }
  // An error in one worker must not keep the others from running, so all four slots are checked
  // even when the first one raises.
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(seen[i].Ran) << i;
  EXPECT_EQ(mm.LiveBlocks(), 0u);
}

// In SecondAndLast, probe 1 overflows and probe 3 fails its range check: the overflow is expected,
// because list order decides and not which worker failed first.
INSTANTIATE_TEST_SUITE_P(Cases, BenchmarkWorkersFailure,
                         testing::Values(TFailureCase{"Second", {0, 1, 0, 0}, "Range check error"},
                                         TFailureCase{"Last", {0, 0, 0, 2}, "Integer overflow"},
                                         TFailureCase{"SecondAndLast", {0, 2, 0, 1}, "Integer overflow"},
                                         TFailureCase{"All", {1, 2, 2, 2}, "Range check error"}),
                         [](const testing::TestParamInfo<TFailureCase>& info) { return info.param.Name; });

struct TSetUpCase {
  const char* Name;
  std::size_t RefusedSize;  // the third allocation of this size is refused
  int Started;
};

void PrintTo(const TSetUpCase& c, std::ostream* os) { *os << c.Name; }

class BenchmarkWorkersSetUp : public testing::TestWithParam<TSetUpCase> {};

TEST_P(BenchmarkWorkersSetUp, AFailedSetUpFreesEveryWorkerAfterTheStartedOnesEnded) {
  const TSetUpCase& c = GetParam();
  ResetProbes();
  auto benchmark = AnyBenchmark();
  SortTest::TTrackingManager mm;
  int seenOfSize = 0;
  // The counter moves only for allocations of the chosen size, since the earlier conditions
  // short-circuit. It passes 3 just once, so a single request is refused.
  mm.Refuse = [&](const TCountingTraffic::TRequest& r) {
    return r.Kind == TMMCallKind::Allocate && r.Size == c.RefusedSize && ++seenOfSize == 3;
  };
  EXPECT_THROW(RunWorkers<TProbeWorker>(*benchmark, FourWorkers), EOutOfMemory);
  // With Started = 2, probes 0 and 1 must have run and 2 and 3 must not; with 0, none may have
  // run.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(seen[i].Ran, i < c.Started) << i;
  EXPECT_EQ(mm.LiveBlocks(), 0u);
}

// Refusing the third object stops the set-up before any worker starts, so all objects are created
// before the first start. Refusing the third start record, 16 bytes with 8-byte pointers, comes
// after two workers have started.
INSTANTIATE_TEST_SUITE_P(
    Cases, BenchmarkWorkersSetUp,
    testing::Values(TSetUpCase{"ThirdWorkerObject", sizeof(TProbeWorker), 0},
                    TSetUpCase{"ThirdStartRecord", 2 * sizeof(void*), 2}),
    [](const testing::TestParamInfo<TSetUpCase>& info) { return info.param.Name; });
