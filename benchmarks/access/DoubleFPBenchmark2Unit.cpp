#include "benchmarks/access/DoubleFPBenchmark2Unit.h"

TDoubleFPThreads2::TDoubleFPThreads2(const TBenchmarkClass& benchmarkClass) : TQuillbarDEVazezmark(benchmarkClass) {
  CanRun = false;
  SkipReason = "This family is not built in this version of the program.";
}

namespace {

class TDoubleFPThreads2Class final : public TBenchmarkClassOf<TDoubleFPThreads2> {
 public:
  std::string GetBenchmarkName() const override { return "Double Variables Access 6 arrays at a time"; }
  std::string GetBenchmarkDescription() const override {
    return "A benchmark that tests access to Double FP variables in a dynamic array. Gives bonus for 8 byte aligned blocks. Also reveals set associativity related issues.Benchmark submitted by Tomas Haarup.";
  }
  double GetSpeedWeight() const override { return 0.9; }
};

}  // namespace

const TBenchmarkClass& TDoubleFPThreads2::Class() {
  static const TDoubleFPThreads2Class descriptor;
  return descriptor;
}
