#include "benchmarks/access/SortIntArrayBenchmark2Unit.h"

TQuickSortIntArrayThreads::TQuickSortIntArrayThreads(const TBenchmarkClass& benchmarkClass) : TQuillbarDEVazezmark(benchmarkClass) {
  CanRun = false;
}

namespace {

class TQuickSortIntArrayThreadsClass final : public TBenchmarkClassOf<TQuickSortIntArrayThreads> {
 public:
  std::string GetBenchmarkName() const override { return "QuickSortIntegerArrayBenchmark"; }
  double GetSpeedWeight() const override { return 0.75; }
};

}  // namespace

const TBenchmarkClass& TQuickSortIntArrayThreads::Class() {
  static const TQuickSortIntArrayThreadsClass descriptor;
  return descriptor;
}
