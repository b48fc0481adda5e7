#include "benchmarks/access/DoubleFPBenchmark3Unit.h"

TDoubleFPThreads3::TDoubleFPThreads3(const TBenchmarkClass& benchmarkClass) : TQuillbarDEVazezmark(benchmarkClass) {
  CanRun = false;
}

namespace {

class TDoubleFPThreads3Class final : public TBenchmarkClassOf<TDoubleFPThreads3> {
 public:
  std::string GetBenchmarkName() const override { return "Double Variables Access 18 arrays at a time"; }
  double GetSpeedWeight() const override { return 0.9; }
};

}  // namespace

const TBenchmarkClass& TDoubleFPThreads3::Class() {
  static const TDoubleFPThreads3Class descriptor;
  return descriptor;
}
