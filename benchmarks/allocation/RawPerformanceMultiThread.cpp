#include "benchmarks/allocation/RawPerformanceMultiThread.h"

TRawPerformanceMultiThread::TRawPerformanceMultiThread(const TBenchmarkClass& benchmarkClass) : TQuillbarDEVazezmark(benchmarkClass) {
  CanRun = false;
  SkipReason = "This family is not built in this version of the program.";
}

namespace {

class TRawPerformanceMultiThreadClass final : public TBenchmarkClassOf<TRawPerformanceMultiThread> {
 public:
  std::string GetBenchmarkName() const override { return "Raw Performance 8 threads"; }
  std::string GetBenchmarkDescription() const override {
    return "A benchmark to measure raw performance and fragmentation resistance. Allocates large number of small strings (< 1 kB) and small number of larger (< 32 kB) to very large (< 256 kB) strings. 8-thread version.";
  }
  TBenchmarkCategory GetCategory() const override { return bmMultiThreadAllocAndFree; }
};

}  // namespace

const TBenchmarkClass& TRawPerformanceMultiThread::Class() {
  static const TRawPerformanceMultiThreadClass descriptor;
  return descriptor;
}
