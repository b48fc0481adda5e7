#include "benchmarks/access/SortExtendedArrayBenchmark2Unit.h"

TQuickSortExtendedArrayThreads::TQuickSortExtendedArrayThreads(const TBenchmarkClass& benchmarkClass) : TQuillbarDEVazezmark(benchmarkClass) {
  CanRun = false;
  SkipReason = "This family is not built in this version of the program.";
}

namespace {

class TQuickSortExtendedArrayThreadsClass final : public TBenchmarkClassOf<TQuickSortExtendedArrayThreads> {
 public:
  std::string GetBenchmarkName() const override { return "QuickSortExtendedArrayBenchmark"; }
  std::string GetBenchmarkDescription() const override {
    return "A benchmark that measures read and write speed to an array of Extendeds. The Extended type is padded to be 16 byte. Bonus is given for 16 byte alignment of array Will also reveil cache set associativity related issues. Access pattern is created by X sorting array of random values using the QuickSort algorithm implemented in TList. Measures memory usage after all blocks have been freed. Benchmark submitted by Ivo Stelmach, based on a benchmark by Tomas Haarup.";
  }
  double GetSpeedWeight() const override { return 0.75; }
};

}  // namespace

const TBenchmarkClass& TQuickSortExtendedArrayThreads::Class() {
  static const TQuickSortExtendedArrayThreadsClass descriptor;
  return descriptor;
}
