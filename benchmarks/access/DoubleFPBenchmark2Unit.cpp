#include "benchmarks/access/DoubleFPBenchmark2Unit.h"

TDoubleFPThreads2::TDoubleFPThreads2(const TBenchmarkClass& benchmarkClass) : TQuillbarDEVazezmark(benchmarkClass) {
  CanRun = false;
}

namespace {

class TDoubleFPThreads2Class final : public TBenchmarkClassOf<TDoubleFPThreads2> {
 public:
  std::string GetBenchmarkName() const override { return "Double Variables Access 6 arrays at a time"; }
  double GetSpeedWeight() const override { return 0.9; }
};

}  // namespace

const TBenchmarkClass& TDoubleFPThreads2::Class() {
  static const TDoubleFPThreads2Class descriptor;
  return descriptor;
}
