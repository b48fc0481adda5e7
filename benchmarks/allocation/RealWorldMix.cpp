/*
 * Fills a table with blocks of mixed random sizes, renews and uses them pass after pass, and frees
 * them. RunMixedTable turns the renewal kind into a template argument, so RunTable's inner loop
 * carries no test for it. The single-threaded run passes itself as peak sampler; workers pass
 * none, because the thread that polls them samples instead.
 */
#include "benchmarks/allocation/RealWorldMix.h"

namespace RealWorldMix {

// ---- the table run ----

namespace {

template <TRenewal Renewal>
void RunTable(void** table, NativeInt count, int passes, TQuillbarDEVazezmark* peakSampler) {
  NativeInt held = 0;
  // Names the entry to skip after an error. It is -1 during the fill, when the first held entries
  // all own blocks, and equals count between passes, so an error from the peak sample skips none.
  NativeInt position = -1;
  try {
    for (; held < count; ++held) table[held] = GetMem(MixedBlockSize(held));
    for (int pass = 0; pass < passes; ++pass) {
      if (peakSampler != nullptr) peakSampler->UpdatePeakUsage();
      for (position = 0; position < count; ++position) {
        void*& block = table[position];
        // The position fixes the size range, so an entry keeps its range in each pass: entry 48
        // draws 1 to 4,096 bytes, entry 256 up to 262,144.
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
  RunTableThenReport(table, WorkerTableSize, passes, renewal);
}

void TMixWorkerThread::RunTableThenReport(void** table, NativeInt count, int passes, TRenewal renewal) {
  RunMixedTable(table, count, passes, renewal, nullptr);
  // Not reached when the table run throws; the poll then relies on the thread having finished.
  WorkDone.store(1, std::memory_order_release);
}

void RunMixWorkers(TQuillbarDEVazezmark& benchmark, TMixWorkerThread* (*newWorker)()) {
  RunMixWorkersOf(benchmark, WorkerCount, [newWorker](int) { return newWorker(); });
}

}  // namespace RealWorldMix
