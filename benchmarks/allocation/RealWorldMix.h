// The real-world mix shared by its five benchmarks: the mixed block sizes, the use of
// a block, the table run of the single-threaded benchmarks and of the workers, and
// the control flow of the two multi-threaded benchmarks.
#pragma once
#include <atomic>
#include <cstdint>

#include "benchmarks/allocation/PolledWorkers.h"
#include "framework/BenchmarkClassUnit.h"
#include "framework/Random.h"
#include "platform/MemoryManager.h"
#include "platform/OptimisationBarrier.h"
#include "platform/Thread.h"

namespace RealWorldMix {

constexpr NativeInt SingleThreadTableSize = 75000;
constexpr int SingleThreadPasses = 100;
constexpr NativeInt WorkerTableSize = 2500;
constexpr int WorkerCount = 10;

// The part of the description that the four mix benchmarks share.
inline constexpr const char* MixDescriptionTail =
    "The usage of different block sizes approximates real-world usage as seen in various replays. "
    "Allocated memory is actually \"used\", i.e. written to and read.  Benchmark submitted by Aldo Brenner.";

// ---- the mixed size rule and the use step ----

// Size of the block at table position i: half of them 1..64 bytes, most others up to
// 1 KB, one in 16 up to 4 KB, one in 256 up to 256 KB. One draw(range) per block.
template <class TDraw>
inline NativeInt MixedBlockSizeFrom(NativeInt i, TDraw&& draw) {
  if (i & 1) return draw(64) + 1;
  if (i & 15) return draw(1024) + 1;
  if (i & 255) return draw(4096) + 1;
  return draw(262144) + 1;
}

// The mixed size drawn from the process-wide generator.
inline NativeInt MixedBlockSize(NativeInt i) {
  return MixedBlockSizeFrom(i, [](std::int32_t range) { return Random(range); });
}

// The write step: the low byte of the position every Stride bytes from offset 0.
template <NativeInt Stride = 32>
inline void WriteMarks(std::uint8_t* bytes, NativeInt size, NativeInt position) {
  const auto mark = static_cast<std::uint8_t>(position);
  for (NativeInt offset = 0; offset < size; offset += Stride) bytes[offset] = mark;
}

// The read step: the bytes every Stride bytes from offset Stride / 2 - 1 (15, 47, 79,
// ... for the mix) below size, summed as signed values.
template <NativeInt Stride = 32>
inline std::int32_t SumMarks(const std::uint8_t* bytes, NativeInt size) {
  std::int32_t sum = 0;
  for (NativeInt offset = Stride / 2 - 1; offset < size; offset += Stride)
    sum += static_cast<std::int8_t>(bytes[offset]);
  return sum;
}

// Writes the block, then reads it back into a discarded sum.
inline void UseBlock(void* block, NativeInt size, NativeInt position) {
  auto* bytes = static_cast<std::uint8_t*>(block);
  WriteMarks(bytes, size, position);
  const std::int32_t sum = SumMarks(bytes, size);
  // The writes and reads are the measured use of the block: keep them, add nothing.
  KeepValue(sum);
  KeepWrites(bytes);
}

// ---- the table run ----

enum class TRenewal { FreeAndGet, Reallocate };

// Fills table[0 .. count) with blocks of the mixed sizes, then in each of `passes`
// passes renews every entry from 0 upward (free and get, or reallocate, to a new
// mixed size) and uses it, then frees the table from entry 0 upward. A peakSampler
// samples the address space at the start of every pass. When an error ends the run,
// the blocks that the table still holds are freed before the error goes on.
void RunMixedTable(void** table, NativeInt count, int passes, TRenewal renewal,
                   TQuillbarDEVazezmark* peakSampler);

// Frees table[0 .. held) except entry `lost`, which holds no block any more (-1 for
// none), ignoring refusals so that the error being handled is the one reported.
void ReleaseTable(void** table, NativeInt held, NativeInt lost);

// The run of a single-threaded mix benchmark after the base run operation: the seed
// reset once more, then the table run on this thread's stack, sampled every pass.
void RunSingleThreadMix(TQuillbarDEVazezmark& benchmark, TRenewal renewal);

// ---- the multi-threaded control flow ----

// A worker of the multi-threaded mix, created suspended. WorkDone turns 1 (a release
// store) as the last step of a body that ended without an error.
class TMixWorkerThread : public TThread {
 public:
  TMixWorkerThread() : TThread(true) {}
  std::atomic<std::int32_t> WorkDone{0};

 protected:
  // The whole body of a worker: its own table on its own stack, then WorkDone.
  void RunTableThenReport(int passes, TRenewal renewal);
  // The same with a table of count entries that the body provides.
  void RunTableThenReport(void** table, NativeInt count, int passes, TRenewal renewal);
};

// The control flow below for count workers, worker i made by newWorker(i).
template <class TNewWorker>
void RunMixWorkersOf(TQuillbarDEVazezmark& benchmark, int count, TNewWorker newWorker) {
  PolledWorkers::RunPolledWorkers<TMixWorkerThread>(
      benchmark, count, newWorker,
      // A worker whose body failed never sets WorkDone: the end of its thread counts then.
      [](const TMixWorkerThread& worker) {
        return worker.WorkDone.load(std::memory_order_acquire) != 0 || worker.Finished();
      },
      [] {});
}

// Creates WorkerCount suspended workers through newWorker, resumes them in list order
// with the calling thread's priority raised, samples the peak every 10 ms until all
// have ended, then destroys them in list order. A worker whose body failed ends the
// poll like a finished one, and its error (the first in list order) becomes the
// run's error once every worker has been destroyed.
void RunMixWorkers(TQuillbarDEVazezmark& benchmark, TMixWorkerThread* (*newWorker)());

}  // namespace RealWorldMix
