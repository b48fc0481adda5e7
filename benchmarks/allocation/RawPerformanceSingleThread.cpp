#include "benchmarks/allocation/RawPerformanceSingleThread.h"

TRawPerformanceSingleThread::TRawPerformanceSingleThread(const TBenchmarkClass& benchmarkClass) : TQuillbarDEVazezmark(benchmarkClass) {
  CanRun = false;
  SkipReason = "This family is not built in this version of the program.";
}

namespace {

class TRawPerformanceSingleThreadClass final : public TBenchmarkClassOf<TRawPerformanceSingleThread> {
 public:
  std::string GetBenchmarkName() const override { return "Raw Performance 1 thread"; }
  std::string GetBenchmarkDescription() const override {
    return "A benchmark to measure raw performance and fragmentation resistance. Allocates large number of small strings (< 1 kB) and small number of larger (< 32 kB) to very large (< 256 kB) strings. Single-thread version.";
  }
  TBenchmarkCategory GetCategory() const override { return bmSingleThreadAllocAndFree; }
};

}  // namespace

const TBenchmarkClass& TRawPerformanceSingleThread::Class() {
  static const TRawPerformanceSingleThreadClass descriptor;
  return descriptor;
}
