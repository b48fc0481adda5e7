#include "benchmarks/allocation/MultiThreadedReallocate.h"

TMultiThreadReallocateBenchmark::TMultiThreadReallocateBenchmark(const TBenchmarkClass& benchmarkClass) : TQuillbarDEVazezmark(benchmarkClass) {
  CanRun = false;
}

namespace {

class TMultiThreadReallocateBenchmarkClass final : public TBenchmarkClassOf<TMultiThreadReallocateBenchmark> {
 public:
  std::string GetBenchmarkName() const override { return "Multi-threaded reallocate and use"; }
  double GetSpeedWeight() const override { return 0.6; }
  TBenchmarkCategory GetCategory() const override { return static_cast<TBenchmarkCategory>(1); }
};

}  // namespace

const TBenchmarkClass& TMultiThreadReallocateBenchmark::Class() {
  static const TMultiThreadReallocateBenchmarkClass descriptor;
  return descriptor;
}
