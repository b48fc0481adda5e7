#include "benchmarks/allocation/DownsizeTestUnit.h"

TDownsizeTest::TDownsizeTest(const TBenchmarkClass& benchmarkClass) : TQuillbarDEVazezmark(benchmarkClass) {
  CanRun = false;
}

namespace {

class TDownsizeTestClass final : public TBenchmarkClassOf<TDownsizeTest> {
 public:
  std::string GetBenchmarkName() const override { return "Block downsize"; }
  double GetSpeedWeight() const override { return 0.2; }
  TBenchmarkCategory GetCategory() const override { return static_cast<TBenchmarkCategory>(0); }
};

}  // namespace

const TBenchmarkClass& TDownsizeTest::Class() {
  static const TDownsizeTestClass descriptor;
  return descriptor;
}
