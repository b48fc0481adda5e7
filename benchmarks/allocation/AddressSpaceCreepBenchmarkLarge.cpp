#include "benchmarks/allocation/AddressSpaceCreepBenchmarkLarge.h"

TAddressSpaceCreepBenchLarge::TAddressSpaceCreepBenchLarge(const TBenchmarkClass& benchmarkClass) : TQuillbarDEVazezmark(benchmarkClass) {
  CanRun = false;
}

namespace {

class TAddressSpaceCreepBenchLargeClass final : public TBenchmarkClassOf<TAddressSpaceCreepBenchLarge> {
 public:
  std::string GetBenchmarkName() const override { return "Address space creep (larger blocks)"; }
  TBenchmarkCategory GetCategory() const override { return static_cast<TBenchmarkCategory>(2); }
};

}  // namespace

const TBenchmarkClass& TAddressSpaceCreepBenchLarge::Class() {
  static const TAddressSpaceCreepBenchLargeClass descriptor;
  return descriptor;
}
