#include "benchmarks/allocation/SingleThreadedReallocate.h"

TSingleThreadReallocateBenchmark::TSingleThreadReallocateBenchmark(const TBenchmarkClass& benchmarkClass) : TQuillbarDEVazezmark(benchmarkClass) {
  CanRun = false;
}

namespace {

class TSingleThreadReallocateBenchmarkClass final : public TBenchmarkClassOf<TSingleThreadReallocateBenchmark> {
 public:
  std::string GetBenchmarkName() const override { return "Single-threaded reallocate and use"; }
  double GetSpeedWeight() const override { return 0.6; }
  TBenchmarkCategory GetCategory() const override { return static_cast<TBenchmarkCategory>(0); }
};

}  // namespace

const TBenchmarkClass& TSingleThreadReallocateBenchmark::Class() {
  static const TSingleThreadReallocateBenchmarkClass descriptor;
  return descriptor;
}
