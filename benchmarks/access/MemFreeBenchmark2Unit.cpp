#include "benchmarks/access/MemFreeBenchmark2Unit.h"

TMemFreeThreads2::TMemFreeThreads2(const TBenchmarkClass& benchmarkClass) : TQuillbarDEVazezmark(benchmarkClass) {
  CanRun = false;
  SkipReason = "This family is not built in this version of the program.";
}

namespace {

class TMemFreeThreads2Class final : public TBenchmarkClassOf<TMemFreeThreads2> {
 public:
  std::string GetBenchmarkName() const override { return "MemFree2"; }
  std::string GetBenchmarkDescription() const override {
    return "A benchmark that measures how much memory the MM allocates when doing close to nothingBenchmark submitted by Tomas Haarup.";
  }
  double GetSpeedWeight() const override { return 0.0; }
  TBenchmarkCategory GetCategory() const override { return bmSingleThreadAllocAndFree; }
};

}  // namespace

const TBenchmarkClass& TMemFreeThreads2::Class() {
  static const TMemFreeThreads2Class descriptor;
  return descriptor;
}
