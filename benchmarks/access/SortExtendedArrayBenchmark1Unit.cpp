#include "benchmarks/access/SortExtendedArrayBenchmark1Unit.h"

TSortExtendedArrayThreads::TSortExtendedArrayThreads(const TBenchmarkClass& benchmarkClass) : TQuillbarDEVazezmark(benchmarkClass) {
  CanRun = false;
}

namespace {

class TSortExtendedArrayThreadsClass final : public TBenchmarkClassOf<TSortExtendedArrayThreads> {
 public:
  std::string GetBenchmarkName() const override { return "SortExtendedArrayBenchmark"; }
  double GetSpeedWeight() const override { return 0.75; }
};

}  // namespace

const TBenchmarkClass& TSortExtendedArrayThreads::Class() {
  static const TSortExtendedArrayThreadsClass descriptor;
  return descriptor;
}
