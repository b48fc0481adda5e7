#include "benchmarks/access/FillCharMultiThreadBenchmark1Unit.h"

TFillCharThreads::TFillCharThreads(const TBenchmarkClass& benchmarkClass) : TQuillbarDEVazezmark(benchmarkClass) {
  CanRun = false;
  SkipReason = "This family is not built in this version of the program.";
}

namespace {

class TFillCharThreadsClass final : public TBenchmarkClassOf<TFillCharThreads> {
 public:
  std::string GetBenchmarkName() const override { return "FillCharMultiThread"; }
  std::string GetBenchmarkDescription() const override {
    return "A benchmark that measures write speed to allocated block - gives bonus for 16 byte alignment Measures memory usage after all blocks have been freed Benchmark submitted by Tomas Haarup.";
  }
};

}  // namespace

const TBenchmarkClass& TFillCharThreads::Class() {
  static const TFillCharThreadsClass descriptor;
  return descriptor;
}
