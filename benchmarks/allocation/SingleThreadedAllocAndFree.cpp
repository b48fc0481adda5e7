#include "benchmarks/allocation/SingleThreadedAllocAndFree.h"

TSingleThreadAllocateAndFreeBenchmark::TSingleThreadAllocateAndFreeBenchmark(const TBenchmarkClass& benchmarkClass) : TQuillbarDEVazezmark(benchmarkClass) {
  CanRun = false;
}

namespace {

class TSingleThreadAllocateAndFreeBenchmarkClass final : public TBenchmarkClassOf<TSingleThreadAllocateAndFreeBenchmark> {
 public:
  std::string GetBenchmarkName() const override { return "Single-threaded allocate, use and free"; }
  double GetSpeedWeight() const override { return 0.6; }
  TBenchmarkCategory GetCategory() const override { return static_cast<TBenchmarkCategory>(2); }
};

}  // namespace

const TBenchmarkClass& TSingleThreadAllocateAndFreeBenchmark::Class() {
  static const TSingleThreadAllocateAndFreeBenchmarkClass descriptor;
  return descriptor;
}
