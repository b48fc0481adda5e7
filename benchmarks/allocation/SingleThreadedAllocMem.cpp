#include "benchmarks/allocation/SingleThreadedAllocMem.h"

TSingleThreadAllocMemBenchmark::TSingleThreadAllocMemBenchmark(const TBenchmarkClass& benchmarkClass) : TQuillbarDEVazezmark(benchmarkClass) {
  CanRun = false;
}

namespace {

class TSingleThreadAllocMemBenchmarkClass final : public TBenchmarkClassOf<TSingleThreadAllocMemBenchmark> {
 public:
  std::string GetBenchmarkName() const override { return "Single-threaded AllocMem"; }
  TBenchmarkCategory GetCategory() const override { return static_cast<TBenchmarkCategory>(2); }
};

}  // namespace

const TBenchmarkClass& TSingleThreadAllocMemBenchmark::Class() {
  static const TSingleThreadAllocMemBenchmarkClass descriptor;
  return descriptor;
}
