#include "benchmarks/allocation/ReallocMemBenchmark.h"

TReallocBench::TReallocBench(const TBenchmarkClass& benchmarkClass) : TQuillbarDEVazezmark(benchmarkClass) {
  CanRun = false;
}

namespace {

class TReallocBenchClass final : public TBenchmarkClassOf<TReallocBench> {
 public:
  std::string GetBenchmarkName() const override { return "ReallocMem benchmark"; }
  TBenchmarkCategory GetCategory() const override { return static_cast<TBenchmarkCategory>(0); }
};

}  // namespace

const TBenchmarkClass& TReallocBench::Class() {
  static const TReallocBenchClass descriptor;
  return descriptor;
}
