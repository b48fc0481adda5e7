#include "benchmarks/access/SingleFPBenchmark2Unit.h"

TSingleFPThreads2::TSingleFPThreads2(const TBenchmarkClass& benchmarkClass) : TQuillbarDEVazezmark(benchmarkClass) {
  CanRun = false;
  SkipReason = "This family is not built in this version of the program.";
}

namespace {

class TSingleFPThreads2Class final : public TBenchmarkClassOf<TSingleFPThreads2> {
 public:
  std::string GetBenchmarkName() const override { return "Single Variables Access 3 arrays at a time"; }
  std::string GetBenchmarkDescription() const override {
    return "A benchmark that tests access to Single FP variables in a dynamic array. Reveals set associativity related issues.Benchmark submitted by Tomas Haarup.";
  }
  double GetSpeedWeight() const override { return 0.9; }
};

}  // namespace

const TBenchmarkClass& TSingleFPThreads2::Class() {
  static const TSingleFPThreads2Class descriptor;
  return descriptor;
}
