#include "benchmarks/access/SortExtendedArrayBenchmark1Unit.h"

TSortExtendedArrayThreads::TSortExtendedArrayThreads(const TBenchmarkClass& benchmarkClass) : TQuillbarDEVazezmark(benchmarkClass) {
  CanRun = false;
  SkipReason = "This family is not built in this version of the program.";
}

namespace {

class TSortExtendedArrayThreadsClass final : public TBenchmarkClassOf<TSortExtendedArrayThreads> {
 public:
  std::string GetBenchmarkName() const override { return "SortExtendedArrayBenchmark"; }
  std::string GetBenchmarkDescription() const override {
    return "A benchmark that measures read and write speed to an array of Extendeds. The Extended type is padded to be 16 byte. Bonus is given for 16 byte alignment of array Will also reveil cache set associativity related issues. Access pattern is created by X sorting array of random values. Measures memory usage after all blocks have been freed. Benchmark submitted by Tomas Haarup.";
  }
  double GetSpeedWeight() const override { return 0.75; }
};

}  // namespace

const TBenchmarkClass& TSortExtendedArrayThreads::Class() {
  static const TSortExtendedArrayThreadsClass descriptor;
  return descriptor;
}
