#include "benchmarks/allocation/FragmentationTestUnit.h"

TFragmentationTest::TFragmentationTest(const TBenchmarkClass& benchmarkClass) : TQuillbarDEVazezmark(benchmarkClass) {
  CanRun = false;
}

namespace {

class TFragmentationTestClass final : public TBenchmarkClassOf<TFragmentationTest> {
 public:
  std::string GetBenchmarkName() const override { return "Fragmentation Test"; }
  double GetSpeedWeight() const override { return 0.2; }
  TBenchmarkCategory GetCategory() const override { return static_cast<TBenchmarkCategory>(0); }
};

}  // namespace

const TBenchmarkClass& TFragmentationTest::Class() {
  static const TFragmentationTestClass descriptor;
  return descriptor;
}
