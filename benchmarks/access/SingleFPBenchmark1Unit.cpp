#include "benchmarks/access/SingleFPBenchmark1Unit.h"

TSingleFPThreads::TSingleFPThreads(const TBenchmarkClass& benchmarkClass) : TQuillbarDEVazezmark(benchmarkClass) {
  CanRun = false;
}

namespace {

class TSingleFPThreadsClass final : public TBenchmarkClassOf<TSingleFPThreads> {
 public:
  std::string GetBenchmarkName() const override { return "Single Variables Access 6 arrays at a time"; }
  double GetSpeedWeight() const override { return 0.9; }
};

}  // namespace

const TBenchmarkClass& TSingleFPThreads::Class() {
  static const TSingleFPThreadsClass descriptor;
  return descriptor;
}
