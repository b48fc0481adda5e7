#include "benchmarks/access/SingleFPBenchmark1Unit.h"

TSingleFPThreads::TSingleFPThreads(const TBenchmarkClass& benchmarkClass) : TQuillbarDEVazezmark(benchmarkClass) {
  CanRun = false;
  SkipReason = "This family is not built in this version of the program.";
}

namespace {

class TSingleFPThreadsClass final : public TBenchmarkClassOf<TSingleFPThreads> {
 public:
  std::string GetBenchmarkName() const override { return "Single Variables Access 6 arrays at a time"; }
  std::string GetBenchmarkDescription() const override {
    return "A benchmark that tests access to Single FP variables in a dynamic array. Reveals set associativity related issues.Benchmark submitted by Tomas Haarup.";
  }
  double GetSpeedWeight() const override { return 0.9; }
};

}  // namespace

const TBenchmarkClass& TSingleFPThreads::Class() {
  static const TSingleFPThreadsClass descriptor;
  return descriptor;
}
