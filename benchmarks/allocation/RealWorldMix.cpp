#include "benchmarks/allocation/RealWorldMix.h"

#include <exception>

#include "framework/DynamicArray.h"
#include "platform/Clock.h"

namespace RealWorldMix {

// ---- the table run ----

namespace {

template <TRenewal Renewal>
void RunTable(void** table, NativeInt count, int passes, TQuillbarDEVazezmark* peakSampler) {
  NativeInt held = 0;
  NativeInt position = -1;
  try {
    for (; held < count; ++held) table[held] = GetMem(MixedBlockSize(held));
    for (int pass = 0; pass < passes; ++pass) {
      if (peakSampler != nullptr) peakSampler->UpdatePeakUsage();
      for (position = 0; position < count; ++position) {
        void*& block = table[position];
        const NativeInt size = MixedBlockSize(position);
        if constexpr (Renewal == TRenewal::FreeAndGet) {
          FreeMem(block);
          block = GetMem(size);
        } else {
          ReallocMem(block, size);
        }
        UseBlock(block, size, position);
      }
    }
  } catch (...) {
    // A failed free-and-get has given its entry's block back (or had it refused);
    // a failed reallocation leaves the entry's block in place.
    ReleaseTable(table, held, Renewal == TRenewal::FreeAndGet ? position : -1);
    throw;
  }
  for (NativeInt i = 0; i < count; ++i) FreeMem(table[i]);
}

}  // namespace

void RunMixedTable(void** table, NativeInt count, int passes, TRenewal renewal,
                   TQuillbarDEVazezmark* peakSampler) {
  if (renewal == TRenewal::FreeAndGet)
    RunTable<TRenewal::FreeAndGet>(table, count, passes, peakSampler);
  else
    RunTable<TRenewal::Reallocate>(table, count, passes, peakSampler);
}

void ReleaseTable(void** table, NativeInt held, NativeInt lost) {
  for (NativeInt i = 0; i < held; ++i)
    if (i != lost) SysFreeMemUnchecked(table[i]);
}

void RunSingleThreadMix(TQuillbarDEVazezmark& benchmark, TRenewal renewal) {
  ResetRandom();
  void* table[SingleThreadTableSize];
  RunMixedTable(table, SingleThreadTableSize, SingleThreadPasses, renewal, &benchmark);
}

// ---- the multi-threaded control flow ----

void TMixWorkerThread::RunTableThenReport(int passes, TRenewal renewal) {
  void* table[WorkerTableSize];
  RunMixedTable(table, WorkerTableSize, passes, renewal, nullptr);
  WorkDone.store(1, std::memory_order_release);
}

namespace {

// A worker whose body failed never sets WorkDone: the end of its thread counts then.
bool HasEnded(const TMixWorkerThread& worker) {
  return worker.WorkDone.load(std::memory_order_acquire) != 0 || worker.Finished();
}

}  // namespace

void RunMixWorkers(TQuillbarDEVazezmark& benchmark, TMixWorkerThread* (*newWorker)()) {
  TDynArray<TMixWorkerThread*> workers;
  workers.SetLength(WorkerCount);
  std::exception_ptr failure;
  try {
    for (int i = 0; i < WorkerCount; ++i) workers[i] = newWorker();
    {
      TRaisedThreadPriority raised;
      for (int i = 0; i < WorkerCount; ++i) workers[i]->Resume();
    }
    bool allDone;
    do {
      allDone = true;
      for (int i = 0; allDone && i < WorkerCount; ++i) allDone = HasEnded(*workers[i]);
      benchmark.UpdatePeakUsage();
      Sleep(PollIntervalMs);
    } while (!allDone);
  } catch (...) {
    failure = std::current_exception();
  }
  for (int i = 0; i < WorkerCount; ++i) {
    TMixWorkerThread* worker = workers[i];
    if (worker == nullptr) continue;
    // Without an earlier failure the poll has seen this worker end, so its error is settled.
    if (!failure) failure = worker->FatalException();
    delete worker;  // waits until its thread has ended
  }
  workers.Clear();
  if (failure) std::rethrow_exception(failure);
}

}  // namespace RealWorldMix
