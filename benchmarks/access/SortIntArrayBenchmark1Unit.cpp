#include "benchmarks/access/SortIntArrayBenchmark1Unit.h"

TSortIntArrayThreads::TSortIntArrayThreads(const TBenchmarkClass& benchmarkClass) : TQuillbarDEVazezmark(benchmarkClass) {
  CanRun = false;
  SkipReason = "This family is not built in this version of the program.";
}

namespace {

class TSortIntArrayThreadsClass final : public TBenchmarkClassOf<TSortIntArrayThreads> {
 public:
  std::string GetBenchmarkName() const override { return "SortIntegerArrayBenchmark"; }
  std::string GetBenchmarkDescription() const override {
    return "A benchmark that measures read and write speed to an array of Integer. Access pattern is created by  selection sorting array of random values. Measures memory usage after all blocks have been freed. Benchmark submitted by Tomas Haarup.";
  }
  double GetSpeedWeight() const override { return 0.75; }
};

}  // namespace

const TBenchmarkClass& TSortIntArrayThreads::Class() {
  static const TSortIntArrayThreadsClass descriptor;
  return descriptor;
}
