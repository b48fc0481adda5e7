#include "benchmarks/access/MemFreeBenchmark2Unit.h"

TMemFreeThreads2::TMemFreeThreads2(const TBenchmarkClass& benchmarkClass) : TQuillbarDEVazezmark(benchmarkClass) {
  CanRun = false;
}

namespace {

class TMemFreeThreads2Class final : public TBenchmarkClassOf<TMemFreeThreads2> {
 public:
  std::string GetBenchmarkName() const override { return "MemFree2"; }
  double GetSpeedWeight() const override { return 0.0; }
  TBenchmarkCategory GetCategory() const override { return static_cast<TBenchmarkCategory>(2); }
};

}  // namespace

const TBenchmarkClass& TMemFreeThreads2::Class() {
  static const TMemFreeThreads2Class descriptor;
  return descriptor;
}
