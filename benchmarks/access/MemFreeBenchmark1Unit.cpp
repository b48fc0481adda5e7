#include "benchmarks/access/MemFreeBenchmark1Unit.h"

TMemFreeThreads1::TMemFreeThreads1(const TBenchmarkClass& benchmarkClass) : TQuillbarDEVazezmark(benchmarkClass) {
  CanRun = false;
}

namespace {

class TMemFreeThreads1Class final : public TBenchmarkClassOf<TMemFreeThreads1> {
 public:
  std::string GetBenchmarkName() const override { return "MemFree1"; }
  double GetSpeedWeight() const override { return 0.0; }
  TBenchmarkCategory GetCategory() const override { return static_cast<TBenchmarkCategory>(2); }
};

}  // namespace

const TBenchmarkClass& TMemFreeThreads1::Class() {
  static const TMemFreeThreads1Class descriptor;
  return descriptor;
}
