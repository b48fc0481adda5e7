#include "benchmarks/allocation/AddressSpaceCreepBenchmark.h"

TAddressSpaceCreepBench::TAddressSpaceCreepBench(const TBenchmarkClass& benchmarkClass) : TQuillbarDEVazezmark(benchmarkClass) {
  CanRun = false;
}

namespace {

class TAddressSpaceCreepBenchClass final : public TBenchmarkClassOf<TAddressSpaceCreepBench> {
 public:
  std::string GetBenchmarkName() const override { return "Address space creep benchmark"; }
  TBenchmarkCategory GetCategory() const override { return static_cast<TBenchmarkCategory>(2); }
};

}  // namespace

const TBenchmarkClass& TAddressSpaceCreepBench::Class() {
  static const TAddressSpaceCreepBenchClass descriptor;
  return descriptor;
}
