#include "benchmarks/access/MemFreeBenchmark1Unit.h"

TMemFreeThreads1::TMemFreeThreads1(const TBenchmarkClass& benchmarkClass) : TQuillbarDEVazezmark(benchmarkClass) {
  CanRun = false;
  SkipReason = "This family is not built in this version of the program.";
}

namespace {

class TMemFreeThreads1Class final : public TBenchmarkClassOf<TMemFreeThreads1> {
 public:
  std::string GetBenchmarkName() const override { return "MemFree1"; }
  std::string GetBenchmarkDescription() const override {
    return "A benchmark that measures how much memory is left unfreed after heavy work Benchmark submitted by Tomas Haarup.";
  }
  double GetSpeedWeight() const override { return 0.0; }
  TBenchmarkCategory GetCategory() const override { return bmSingleThreadAllocAndFree; }
};

}  // namespace

const TBenchmarkClass& TMemFreeThreads1::Class() {
  static const TMemFreeThreads1Class descriptor;
  return descriptor;
}
