#include "benchmarks/access/SortIntArrayBenchmark1Unit.h"

TSortIntArrayThreads::TSortIntArrayThreads(const TBenchmarkClass& benchmarkClass) : TQuillbarDEVazezmark(benchmarkClass) {
  CanRun = false;
}

namespace {

class TSortIntArrayThreadsClass final : public TBenchmarkClassOf<TSortIntArrayThreads> {
 public:
  std::string GetBenchmarkName() const override { return "SortIntegerArrayBenchmark"; }
  double GetSpeedWeight() const override { return 0.75; }
};

}  // namespace

const TBenchmarkClass& TSortIntArrayThreads::Class() {
  static const TSortIntArrayThreadsClass descriptor;
  return descriptor;
}
