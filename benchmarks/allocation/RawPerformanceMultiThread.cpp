#include "benchmarks/allocation/RawPerformanceMultiThread.h"

TRawPerformanceMultiThread::TRawPerformanceMultiThread(const TBenchmarkClass& benchmarkClass) : TQuillbarDEVazezmark(benchmarkClass) {
  CanRun = false;
}

namespace {

class TRawPerformanceMultiThreadClass final : public TBenchmarkClassOf<TRawPerformanceMultiThread> {
 public:
  std::string GetBenchmarkName() const override { return "Raw Performance 8 threads"; }
  TBenchmarkCategory GetCategory() const override { return static_cast<TBenchmarkCategory>(3); }
};

}  // namespace

const TBenchmarkClass& TRawPerformanceMultiThread::Class() {
  static const TRawPerformanceMultiThreadClass descriptor;
  return descriptor;
}
