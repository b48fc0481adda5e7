/*
 * Takes one usage sample from a worker that requests no blocks itself. RunBenchmark completes the
 * base class step before it starts the worker.
 */
#include "benchmarks/access/MemFreeBenchmark2Unit.h"

#include "platform/Clock.h"

namespace MemFreeBenchmark2Unit {

void TMemFreeThread2::Execute() {
  // The pause must come before the sample, which is then taken at least 100 ms into Execute, while
  // the worker's thread still exists.
  Sleep(PauseMs);
  Benchmark->UpdatePeakUsage();
}

}  // namespace MemFreeBenchmark2Unit

void TMemFreeThreads2::RunBenchmark() {
  TQuillbarDEVazezmark::RunBenchmark();
  BenchmarkWorkers::RunWorkers<MemFreeBenchmark2Unit::TMemFreeThread2>(*this, BenchmarkWorkers::OneWorker);
}

namespace {

class TMemFreeThreads2Class final : public TBenchmarkClassOf<TMemFreeThreads2> {
 public:
  std::string GetBenchmarkName() const override { return "MemFree2"; }
  std::string GetBenchmarkDescription() const override {
    return "A benchmark that measures how much memory the MM allocates when doing close to nothingBenchmark submitted by Tomas Haarup.";
  }
  double GetSpeedWeight() const override { return 0.0; }
  TBenchmarkCategory GetCategory() const override { return bmSingleThreadAllocAndFree; }
};

}  // namespace

const TBenchmarkClass& TMemFreeThreads2::Class() {
  // Built on the first call; later calls return the same object.
  static const TMemFreeThreads2Class descriptor;
  return descriptor;
}
