#include "benchmarks/access/MoveBenchmark2Unit.h"

TMoveThreads2::TMoveThreads2(const TBenchmarkClass& benchmarkClass) : TQuillbarDEVazezmark(benchmarkClass) {
  CanRun = false;
}

namespace {

class TMoveThreads2Class final : public TBenchmarkClassOf<TMoveThreads2> {
 public:
  std::string GetBenchmarkName() const override { return "Move Benchmark2 4 arrays at a time"; }
  double GetSpeedWeight() const override { return 0.9; }
};

}  // namespace

const TBenchmarkClass& TMoveThreads2::Class() {
  static const TMoveThreads2Class descriptor;
  return descriptor;
}
