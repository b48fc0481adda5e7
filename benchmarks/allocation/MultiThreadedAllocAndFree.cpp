#include "benchmarks/allocation/MultiThreadedAllocAndFree.h"

TMultiThreadAllocateAndFreeBenchmark::TMultiThreadAllocateAndFreeBenchmark(const TBenchmarkClass& benchmarkClass) : TQuillbarDEVazezmark(benchmarkClass) {
  CanRun = false;
}

namespace {

class TMultiThreadAllocateAndFreeBenchmarkClass final : public TBenchmarkClassOf<TMultiThreadAllocateAndFreeBenchmark> {
 public:
  std::string GetBenchmarkName() const override { return "Multi-threaded allocate, use and free"; }
  double GetSpeedWeight() const override { return 0.6; }
  TBenchmarkCategory GetCategory() const override { return static_cast<TBenchmarkCategory>(3); }
};

}  // namespace

const TBenchmarkClass& TMultiThreadAllocateAndFreeBenchmark::Class() {
  static const TMultiThreadAllocateAndFreeBenchmarkClass descriptor;
  return descriptor;
}
