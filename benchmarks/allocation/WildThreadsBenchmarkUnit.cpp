#include "benchmarks/allocation/WildThreadsBenchmarkUnit.h"

#include <exception>
#include <memory>

#include "framework/PointerList.h"
#include "framework/Random.h"
#include "platform/Clock.h"
#include "platform/MemoryManager.h"

namespace WildThreadsBenchmarkUnit {

void TAWildThread::Execute() {
  void* slots[SlotCount];
  for (int pass = 0; pass < Passes; ++pass) {
    // Slots first .. end-1 hold blocks, except the slot in hand while its block is
    // being given back or replaced.
    int first = 0, end = 0, inHand = -1;
    try {
      // The index advances only after GetMem succeeds, so on a failure the slots below end are
      // exactly those filled.
      for (; end < SlotCount; ++end) slots[end] = GetMem(end + 1);
      for (int j = 1; j <= StepsPerPass; ++j) {
        // Walks the slots in rotation; marking the slot before its free keeps the handler from
        // freeing that block a second time.
        inHand = (j - 1) % SlotCount;
        FreeMem(slots[inHand]);
        // Sizes cycle through 1 to 256: j = 255 gives 256 and j = 256 gives 1.
        const int size = j % 256 + 1;
        auto* block = static_cast<char*>(GetMem(size));
        block[size - 1] = 0;
        block[0] = 0;
        slots[inHand] = block;
      }
      for (; first < SlotCount; ++first) {
        inHand = first;
        FreeMem(slots[first]);
      }
    } catch (...) {
      // The error being handled is the one to report, not a refused free.
      for (int s = first; s < end; ++s)
        if (s != inHand) SysFreeMemUnchecked(slots[s]);
      throw;
    }
  }
}

}  // namespace WildThreadsBenchmarkUnit

using WildThreadsBenchmarkUnit::TAWildThread;
using WildThreadsBenchmarkUnit::WorkerCount;

void TWildThreads::RunBenchmark() {
  TQuillbarDEVazezmark::RunBenchmark();
  ResetRandom();
  std::unique_ptr<TList> workers(new TList);
  auto worker = [&](NativeInt i) { return static_cast<TAWildThread*>(workers->Get(i)); };
  // The benchmark's own error comes first, then the first worker's in list order.
  std::exception_ptr failure;
  NativeInt destroyed = 0;
  try {
    for (int i = 0; i < WorkerCount; ++i) {
      std::unique_ptr<TAWildThread> created(NewThread<TAWildThread>());
      // The unique_ptr still owns the worker during Add, so a failing Add destroys it; release
      // then leaves the list entry as the only handle.
      workers->Add(created.get());
      created.release();
    }
    Sleep(0);
    {
      // The inner scope ends the raised priority before the waiting starts.
      TRaisedThreadPriority raised;
      for (NativeInt i = 0; i < workers->Count(); ++i) worker(i)->Resume();
    }
    for (; destroyed < workers->Count(); ++destroyed) {
      UpdatePeakUsage();
      worker(destroyed)->WaitFor();
      // The error must be fetched before the delete, and a later worker's error does not replace
      // an earlier one.
      if (!failure) failure = worker(destroyed)->FatalException();
      delete worker(destroyed);
    }
  } catch (...) {
    failure = std::current_exception();
  }
  // Destroying waits for a worker that was started.
  for (NativeInt i = destroyed; i < workers->Count(); ++i) delete worker(i);
  workers.reset();
  // Rethrown last, so that the error leaves no worker or list behind.
  if (failure) std::rethrow_exception(failure);
}

QUILLBAR_BENCHMARK_ANSWERS(
    TWildThreads, .Name = "Transient threaded objects", .Category = bmMultiThreadAllocAndFree,
    .Description =
        "A benchmark that tests many short-lived threads with many transient small objects. For meaningful results, "
        "do not run this benchmark in the debugger. Benchmark submitted by Lucan Morrow.");
