#include "benchmarks/allocation/RawPerformanceSingleThread.h"

TRawPerformanceSingleThread::TRawPerformanceSingleThread(const TBenchmarkClass& benchmarkClass) : TQuillbarDEVazezmark(benchmarkClass) {
  CanRun = false;
}

namespace {

class TRawPerformanceSingleThreadClass final : public TBenchmarkClassOf<TRawPerformanceSingleThread> {
 public:
  std::string GetBenchmarkName() const override { return "Raw Performance 1 thread"; }
  TBenchmarkCategory GetCategory() const override { return static_cast<TBenchmarkCategory>(2); }
};

}  // namespace

const TBenchmarkClass& TRawPerformanceSingleThread::Class() {
  static const TRawPerformanceSingleThreadClass descriptor;
  return descriptor;
}
