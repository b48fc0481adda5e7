/*
 * Runs one worker that allocates nothing itself before its single sample; the caller blocks until
 * it is done, so the run includes the pause.
 */
#include "benchmarks/access/MemFreeBenchmark2Unit.h"

#include "platform/Clock.h"

namespace MemFreeBenchmark2Unit {

void TMemFreeThread2::Execute() {
  Sleep(PauseMs);
  // Sampled from inside the worker, while its thread still exists.
  Benchmark->UpdatePeakUsage();
}

}  // namespace MemFreeBenchmark2Unit

void TMemFreeThreads2::RunBenchmark() {
  TQuillbarDEVazezmark::RunBenchmark();
  BenchmarkWorkers::RunWorkers<MemFreeBenchmark2Unit::TMemFreeThread2>(*this, BenchmarkWorkers::OneWorker);
}

QUILLBAR_BENCHMARK_ANSWERS(
    TMemFreeThreads2, .Name = "MemFree2", .Category = bmSingleThreadAllocAndFree, .SpeedWeight = 0.0,
    .Description =
        "A benchmark that measures how much memory the MM allocates when doing close to nothingBenchmark "
        "submitted by Tomas Haarup.");
