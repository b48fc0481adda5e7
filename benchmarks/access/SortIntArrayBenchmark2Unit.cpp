#include "benchmarks/access/SortIntArrayBenchmark2Unit.h"

TQuickSortIntArrayThreads::TQuickSortIntArrayThreads(const TBenchmarkClass& benchmarkClass) : TQuillbarDEVazezmark(benchmarkClass) {
  CanRun = false;
  SkipReason = "This family is not built in this version of the program.";
}

namespace {

class TQuickSortIntArrayThreadsClass final : public TBenchmarkClassOf<TQuickSortIntArrayThreads> {
 public:
  std::string GetBenchmarkName() const override { return "QuickSortIntegerArrayBenchmark"; }
  std::string GetBenchmarkDescription() const override {
    return "A benchmark that measures read and write speed to an array of Integer. Access pattern is created by  selection sorting array of random values using the QuickSort algorithm implemented in TList.. Measures memory usage after all blocks have been freed. Benchmark submitted by Ivo Stelmach, based on a benchmark by Tomas Haarup.";
  }
  double GetSpeedWeight() const override { return 0.75; }
};

}  // namespace

const TBenchmarkClass& TQuickSortIntArrayThreads::Class() {
  static const TQuickSortIntArrayThreadsClass descriptor;
  return descriptor;
}
