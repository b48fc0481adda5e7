#include "benchmarks/allocation/SmallDownsizeBenchmark.h"

TSmallDownsizeBench::TSmallDownsizeBench(const TBenchmarkClass& benchmarkClass) : TQuillbarDEVazezmark(benchmarkClass) {
  CanRun = false;
}

namespace {

class TSmallDownsizeBenchClass final : public TBenchmarkClassOf<TSmallDownsizeBench> {
 public:
  std::string GetBenchmarkName() const override { return "Small downsize benchmark"; }
  double GetSpeedWeight() const override { return 0.2; }
  TBenchmarkCategory GetCategory() const override { return static_cast<TBenchmarkCategory>(0); }
};

}  // namespace

const TBenchmarkClass& TSmallDownsizeBench::Class() {
  static const TSmallDownsizeBenchClass descriptor;
  return descriptor;
}
