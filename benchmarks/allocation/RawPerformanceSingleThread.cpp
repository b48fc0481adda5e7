/*
 * Replaces strings slot by slot in a ring on the stack and samples the peak on the way.
 * RunRingSteps works on whatever slots it is given, so worker threads can use it on rings of their
 * own. Lengths follow from step and position alone, without random draws.
 */
#include "benchmarks/allocation/RawPerformanceSingleThread.h"
#include "platform/OptimisationBarrier.h"

#include <string>

namespace RawPerformance {

void RunRingSteps(TString* ring, const TRingShape& shape, std::uint32_t steps, TQuillbarDEVazezmark& benchmark) {
  NativeInt a = 0;
  for (std::uint32_t i = 1; i <= steps; ++i) {
    const NativeInt length = StepLength(shape, i, a);
    TString& slot = ring[a];
    slot.Release();
    slot.SetLength(length);
    char* chars = slot.Data();
    // A length is at least 1, so the first character exists. At position 16360 a large string has
    // 16360 * 16 + 1 = 261,761 characters and gets 64 writes.
    for (NativeInt c = 0; c < length; c += 4096) chars[c] = 1;
    // The character writes are measured work: keep them.
    KeepWrites(chars);
    if (++a > shape.Last) a = 0;
    if (i % PeakSampleSteps == 0) benchmark.UpdatePeakUsage();
  }
}

}  // namespace RawPerformance

void TRawPerformanceSingleThread::RunBenchmark() {
  TQuillbarDEVazezmark::RunBenchmark();
  RawPerformance::TRing<RingPositions> ring;
  RawPerformance::RunRingSteps(ring.Slots, RawPerformance::SingleThreadRing, Steps, *this);
  UpdatePeakUsage();
}

QUILLBAR_BENCHMARK_ANSWERS(
    TRawPerformanceSingleThread, .Name = "Raw Performance 1 thread", .Category = bmSingleThreadAllocAndFree,
    .Description =
        "A benchmark to measure raw performance and fragmentation resistance. Allocates large number of "
        "small strings (< 1 kB) and small number of larger (< 32 kB) to very large (< 256 kB) strings. "
        "Single-thread version.");
