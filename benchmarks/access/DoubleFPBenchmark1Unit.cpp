#include "benchmarks/access/DoubleFPBenchmark1Unit.h"

TDoubleFPThreads1::TDoubleFPThreads1(const TBenchmarkClass& benchmarkClass) : TQuillbarDEVazezmark(benchmarkClass) {
  CanRun = false;
}

namespace {

class TDoubleFPThreads1Class final : public TBenchmarkClassOf<TDoubleFPThreads1> {
 public:
  std::string GetBenchmarkName() const override { return "Double Variables Access 3 arrays at a time"; }
  double GetSpeedWeight() const override { return 0.9; }
};

}  // namespace

const TBenchmarkClass& TDoubleFPThreads1::Class() {
  static const TDoubleFPThreads1Class descriptor;
  return descriptor;
}
