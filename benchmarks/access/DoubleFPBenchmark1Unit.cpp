#include "benchmarks/access/DoubleFPBenchmark1Unit.h"

TDoubleFPThreads1::TDoubleFPThreads1(const TBenchmarkClass& benchmarkClass) : TQuillbarDEVazezmark(benchmarkClass) {
  CanRun = false;
  SkipReason = "This family is not built in this version of the program.";
}

namespace {

class TDoubleFPThreads1Class final : public TBenchmarkClassOf<TDoubleFPThreads1> {
 public:
  std::string GetBenchmarkName() const override { return "Double Variables Access 3 arrays at a time"; }
  std::string GetBenchmarkDescription() const override {
    return "A benchmark that tests access to Double FP variables in a dynamic array. Gives bonus for 8 byte aligned blocks. Also reveals set associativity related issues.Benchmark submitted by Tomas Haarup.";
  }
  double GetSpeedWeight() const override { return 0.9; }
};

}  // namespace

const TBenchmarkClass& TDoubleFPThreads1::Class() {
  static const TDoubleFPThreads1Class descriptor;
  return descriptor;
}
