// Transient threaded objects: one wild worker's passes, the bytes it writes, the
// blocks it gives back after an error, and the benchmark thread's list, starts,
// samples and destruction, also when a creation or a start fails.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "benchmarks/allocation/WildThreadsBenchmarkUnit.h"
#include "framework/PointerList.h"
#include "platform/Errors.h"
#include "tests/allocation_threads/ThreadTestSupport.h"
#include "tests/support/CountingTraffic.h"
#include "tests/support/RecordingMemoryManager.h"

using namespace WildThreadsBenchmarkUnit;
using namespace ThreadTest;

namespace {

constexpr NativeUInt StartRecordSize = 2 * sizeof(void*);
// A pass: the fill, a free and an allocation per step, the final frees.
constexpr std::size_t CallsPerPass = SlotCount + 2 * StepsPerPass + SlotCount;

// Records every call, hands out blocks filled with 0xAB and notes the first and last
// byte of every block it frees, in the order of the frees.
class TMarkingTable : public TCountingTraffic {
 public:
  struct TEnds {
    std::uint8_t First, Last;
  };
  TMarkingTable() : TCountingTraffic(0, true) { SetRecording(true); }
  std::vector<TEnds> Freed;

 protected:
  void* Substitute(const TRequest& request) override {
    if (request.Kind != TMMCallKind::Allocate) return nullptr;
    void* block = std::malloc(request.Size);
    std::memset(block, 0xAB, request.Size);
    return block;
  }
  void Releasing(const TRequest& request, const TBlock& block) override {
    if (request.Kind != TMMCallKind::Free) return;
    const auto* bytes = static_cast<const std::uint8_t*>(request.In);
    std::lock_guard<std::mutex> lock(mutex_);
    Freed.push_back({bytes[0], bytes[block.Size - 1]});
  }

 private:
  std::mutex mutex_;
};

// Runs one wild worker to its end and destroys it; returns the error that ended it.
std::exception_ptr RunOneWorker() {
  TAWildThread* worker = NewThread<TAWildThread>();
  worker->Resume();
  worker->WaitFor();
  std::exception_ptr error = worker->FatalException();
  delete worker;
  return error;
}

}  // namespace

// ---- one wild worker ----

TEST(WildWorker, FourPassesFillRenewInTurnAndFreeTheSlots) {
  TMarkingTable table;
  ASSERT_FALSE(RunOneWorker());
  const std::vector<TMMCall> calls = table.Calls();
  // The worker and its start record, the start record's free, the passes, the worker's free.
  ASSERT_EQ(calls.size(), 3 + Passes * CallsPerPass + 1);
  EXPECT_EQ(calls[0].Size, sizeof(TAWildThread));
  EXPECT_EQ(calls[1].Size, StartRecordSize);
  EXPECT_EQ(calls[2].In, calls[1].Out);
  EXPECT_EQ(calls.back().In, calls[0].Out);
  std::size_t at = 3, freeIndex = 1;
  auto next = [&](TMMCallKind kind) -> const TMMCall& {
    EXPECT_EQ(calls[at].Kind, kind) << "call " << at;
    if (kind == TMMCallKind::Free) ++freeIndex;
    return calls[at++];
  };
  // The bytes of the block that the last free gave back.
  auto ends = [&] { return table.Freed[freeIndex - 1]; };
  for (int pass = 0; pass < Passes; ++pass) {
    void* slots[SlotCount];
    for (int s = 0; s < SlotCount; ++s) {
      const TMMCall& call = next(TMMCallKind::Allocate);
      ASSERT_EQ(call.Size, static_cast<NativeUInt>(s + 1)) << pass << " fill " << s;
      slots[s] = call.Out;
    }
    void* firstRenewed = nullptr;
    int slot = 0;
    for (int j = 1; j <= StepsPerPass; ++j) {
      ASSERT_EQ(next(TMMCallKind::Free).In, slots[slot]) << pass << " step " << j;
      // Blocks of the fill were never written; each renewed block has 0 at both ends.
      const std::uint8_t expected = j <= SlotCount ? 0xAB : 0;
      ASSERT_EQ(ends().First, expected) << pass << " step " << j;
      ASSERT_EQ(ends().Last, expected) << pass << " step " << j;
      const TMMCall& renewal = next(TMMCallKind::Allocate);
      ASSERT_GE(renewal.Size, 1u);
      ASSERT_LE(renewal.Size, 256u);
      if (j == 1) firstRenewed = renewal.Out;
      if (j == 152) {
        EXPECT_EQ(calls[at - 2].In, firstRenewed) << "step 152 works on slot 0 again";
      }
      if (j == 255) {
        EXPECT_EQ(renewal.Size, 256u);
      }
      if (j == 256) {
        EXPECT_EQ(renewal.Size, 1u);
      }
      slots[slot] = renewal.Out;
      slot = (slot + 1) % SlotCount;
    }
    for (int s = 0; s < SlotCount; ++s) {
      ASSERT_EQ(next(TMMCallKind::Free).In, slots[s]) << pass << " final " << s;
      ASSERT_EQ(ends().First, 0) << pass << " final " << s;
      ASSERT_EQ(ends().Last, 0) << pass << " final " << s;
    }
  }
}

TEST(WildWorker, AnErrorEndsTheBodyAndGivesBackEveryBlockHeld) {
  constexpr std::size_t Pass = CallsPerPass;
  struct TCase {
    const char* What;
    std::size_t Refused;      // the worker's call; its first is the start record's free
    bool InvalidPointer;      // a refused free rather than a refused allocation
    std::size_t Allocations;  // the refused one included
  };
  const TCase cases[] = {
      {"the first block of the fill", 1, false, 1},
      {"the 100th block of the fill", 100, false, 100},
      {"the new block of step 10", 1 + 151 + 2 * 9 + 1, false, 151 + 10},
      {"the free of step 5 in the second pass", 1 + Pass + 151 + 2 * 4, true, Pass / 2 + 151 + 4},
      {"the 11th final free of the first pass", 1 + 151 + 2 * 100000 + 10, true, Pass / 2},
  };
  for (const TCase& c : cases) {
    TCountingTraffic traffic;
    // An allocation or a free, whichever the call is.
    traffic.Refuse = [&](const TCountingTraffic::TRequest& request) {
      return !request.MainThread && request.ThreadOrdinal == c.Refused;
    };
    traffic.RefuseFree = traffic.Refuse;
    const std::exception_ptr error = RunOneWorker();
    ASSERT_TRUE(error) << c.What;
    try {
      std::rethrow_exception(error);
    } catch (const EInvalidPointer&) {
      EXPECT_TRUE(c.InvalidPointer) << c.What;
    } catch (const EOutOfMemory&) {
      EXPECT_FALSE(c.InvalidPointer) << c.What;
    }
    EXPECT_EQ(traffic.Outstanding(), 0) << c.What;
    EXPECT_EQ(traffic.StrayBlocks(), 0u) << c.What;
    const auto threads = traffic.Threads();
    ASSERT_EQ(threads.size(), 2u) << c.What;
    EXPECT_EQ(threads[1].Of(TMMCallKind::Allocate), c.Allocations) << c.What;
  }
}

// ---- the benchmark thread ----

namespace {

int CurrentNice() { return getpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid))); }

}  // namespace

TEST(WildThreads, ListStartsSamplesAndDestructionOnTheBenchmarkThread) {
  TCountingTraffic traffic({.TallySizes = true});
  // Workers fail at once, so that the run is short.
  traffic.Refuse = [](const TCountingTraffic::TRequest& request) {
    return !request.MainThread && request.Kind == TMMCallKind::Allocate;
  };
  std::vector<int> niceAtStart;
  traffic.Before = [&](const TCountingTraffic::TRequest& request) {
    if (request.MainThread && request.Size == StartRecordSize) niceAtStart.push_back(CurrentNice());
  };
  TProbedBenchmark<TWildThreads> bench;
  std::vector<TCountingTraffic::TThreadTraffic> mainAtSample;
  bench.OnSample = [&] { mainAtSample.push_back(traffic.Threads()[0]); };
  const int niceBefore = CurrentNice();
  const std::string error = RunCatching(bench);
  EXPECT_EQ(CurrentNice(), niceBefore);
  // A worker's error is the run's error once every worker has been destroyed.
  EXPECT_EQ(error, "Out of memory");
  EXPECT_EQ(traffic.Outstanding(), 0);
  EXPECT_EQ(traffic.StrayBlocks(), 0u);

  const auto threads = traffic.Threads();
  ASSERT_EQ(threads.size(), 1u + WorkerCount);
  const auto& main = threads[0];
  ASSERT_TRUE(main.MainThread);
  // The list, its item array, the workers and their start records.
  std::map<NativeUInt, std::size_t> made;
  made[sizeof(TList)] += 1;
  made[4 * sizeof(void*)] += 1;
  made[sizeof(TAWildThread)] += WorkerCount;
  made[StartRecordSize] += WorkerCount;
  EXPECT_EQ(main.AllocationsBySize(), made);
  // The item array grows by 4 up to 8 items, by 16 up to 64, then by a quarter.
  std::map<NativeUInt, std::size_t> growth;
  for (NativeUInt items : {8, 12, 28, 44, 60, 76, 95, 118}) growth[items * sizeof(void*)] = 1;
  EXPECT_EQ(main.ResizesBySize(), growth);
  // The workers, the item array and the list.
  EXPECT_EQ(main.Of(TMMCallKind::Free), WorkerCount + 2u);
  for (std::size_t t = 1; t < threads.size(); ++t) {
    EXPECT_EQ(threads[t].Of(TMMCallKind::Allocate), 1u) << t;
    EXPECT_EQ(threads[t].Of(TMMCallKind::Free), 1u) << t;  // its start record
  }

  // All started before the first sample; one sample before each worker is destroyed.
  ASSERT_EQ(bench.Samples, WorkerCount);
  for (int k = 0; k < WorkerCount; ++k) {
    EXPECT_EQ(mainAtSample[k].AllocationsBySize().at(StartRecordSize), std::size_t(WorkerCount)) << k;
    EXPECT_EQ(mainAtSample[k].Of(TMMCallKind::Free), std::size_t(k)) << k;
  }
  ASSERT_EQ(niceAtStart.size(), std::size_t(WorkerCount));
  for (int nice : niceAtStart) EXPECT_EQ(nice, niceAtStart[0]);
  // Raising the priority needs the right to; without it the change is ignored.
  if (geteuid() == 0) {
    EXPECT_LT(niceAtStart[0], niceBefore);
  }
}

TEST(WildThreads, ACreationOrAStartThatFailsEndsTheRunOnceTheWorkersAreDestroyed) {
  struct TCase {
    const char* What;
    NativeUInt RefusedSize;  // of the 50th such request of the benchmark thread
    std::size_t WorkersRun;
  };
  const TCase cases[] = {
      {"the 50th worker", sizeof(TAWildThread), 0},
      {"the 50th start record", StartRecordSize, 49},
  };
  for (const TCase& c : cases) {
    TCountingTraffic traffic;
    std::size_t seen = 0;
    traffic.Refuse = [&](const TCountingTraffic::TRequest& request) {
      if (request.Kind != TMMCallKind::Allocate) return false;
      if (!request.MainThread) return true;
      return request.Size == c.RefusedSize && ++seen == 50;
    };
    TProbedBenchmark<TWildThreads> bench;
    const int niceBefore = CurrentNice();
    EXPECT_EQ(RunCatching(bench), "Out of memory") << c.What;
    EXPECT_EQ(CurrentNice(), niceBefore) << c.What;
    EXPECT_EQ(bench.Samples, 0) << c.What;
    EXPECT_EQ(traffic.Outstanding(), 0) << c.What;
    EXPECT_EQ(traffic.StrayBlocks(), 0u) << c.What;
    EXPECT_EQ(traffic.Threads().size(), 1 + c.WorkersRun) << c.What;
  }
}
