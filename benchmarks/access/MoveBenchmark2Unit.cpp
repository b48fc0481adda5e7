#include "benchmarks/access/MoveBenchmark2Unit.h"

TMoveThreads2::TMoveThreads2(const TBenchmarkClass& benchmarkClass) : TQuillbarDEVazezmark(benchmarkClass) {
  CanRun = false;
  SkipReason = "This family is not built in this version of the program.";
}

namespace {

class TMoveThreads2Class final : public TBenchmarkClassOf<TMoveThreads2> {
 public:
  std::string GetBenchmarkName() const override { return "Move Benchmark2 4 arrays at a time"; }
  std::string GetBenchmarkDescription() const override {
    return "A benchmark that tests high speed Move with SSE. Gives bonus for 16 byte aligned blocks. Benchmark submitted by Tomas Haarup.";
  }
  double GetSpeedWeight() const override { return 0.9; }
};

}  // namespace

const TBenchmarkClass& TMoveThreads2::Class() {
  static const TMoveThreads2Class descriptor;
  return descriptor;
}
