#include "benchmarks/access/SortExtendedArrayBenchmark2Unit.h"

TQuickSortExtendedArrayThreads::TQuickSortExtendedArrayThreads(const TBenchmarkClass& benchmarkClass) : TQuillbarDEVazezmark(benchmarkClass) {
  CanRun = false;
}

namespace {

class TQuickSortExtendedArrayThreadsClass final : public TBenchmarkClassOf<TQuickSortExtendedArrayThreads> {
 public:
  std::string GetBenchmarkName() const override { return "QuickSortExtendedArrayBenchmark"; }
  double GetSpeedWeight() const override { return 0.75; }
};

}  // namespace

const TBenchmarkClass& TQuickSortExtendedArrayThreads::Class() {
  static const TQuickSortExtendedArrayThreadsClass descriptor;
  return descriptor;
}
