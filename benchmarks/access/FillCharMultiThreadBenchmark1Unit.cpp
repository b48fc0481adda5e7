#include "benchmarks/access/FillCharMultiThreadBenchmark1Unit.h"

TFillCharThreads::TFillCharThreads(const TBenchmarkClass& benchmarkClass) : TQuillbarDEVazezmark(benchmarkClass) {
  CanRun = false;
}

namespace {

class TFillCharThreadsClass final : public TBenchmarkClassOf<TFillCharThreads> {
 public:
  std::string GetBenchmarkName() const override { return "FillCharMultiThread"; }
};

}  // namespace

const TBenchmarkClass& TFillCharThreads::Class() {
  static const TFillCharThreadsClass descriptor;
  return descriptor;
}
