#include "benchmarks/access/MoveBenchmark1Unit.h"

TMoveThreads1::TMoveThreads1(const TBenchmarkClass& benchmarkClass) : TQuillbarDEVazezmark(benchmarkClass) {
  CanRun = false;
  SkipReason = "This family is not built in this version of the program.";
}

namespace {

class TMoveThreads1Class final : public TBenchmarkClassOf<TMoveThreads1> {
 public:
  std::string GetBenchmarkName() const override { return "Move Benchmark1 2 arrays at a time"; }
  std::string GetBenchmarkDescription() const override {
    return "A benchmark that tests high speed Move with SSE. Gives bonus for 16 byte aligned blocks. Benchmark submitted by Tomas Haarup.";
  }
  double GetSpeedWeight() const override { return 0.9; }
};

}  // namespace

const TBenchmarkClass& TMoveThreads1::Class() {
  static const TMoveThreads1Class descriptor;
  return descriptor;
}
