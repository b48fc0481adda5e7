#include "benchmarks/access/MemFreeBenchmark2Unit.h"

#include "platform/Clock.h"

namespace MemFreeBenchmark2Unit {

void TMemFreeThread2::Execute() {
  Sleep(PauseMs);
  Benchmark->UpdatePeakUsage();
}

}  // namespace MemFreeBenchmark2Unit

void TMemFreeThreads2::RunBenchmark() {
  TQuillbarDEVazezmark::RunBenchmark();
  BenchmarkWorkers::RunWorkers<MemFreeBenchmark2Unit::TMemFreeThread2>(*this, BenchmarkWorkers::OneWorker);
}

const TBenchmarkClass& TMemFreeThreads2::Class() {
  return DescribedBenchmarkClass<TMemFreeThreads2>(
      {.Name = "MemFree2",
       .Description = "A benchmark that measures how much memory the MM allocates when doing close to nothingBenchmark "
                      "submitted by Tomas Haarup.",
       .SpeedWeight = 0.0,
       .Category = bmSingleThreadAllocAndFree});
}
