#include "benchmarks/allocation/AddressSpaceCreepBenchmarkLarge.h"

TAddressSpaceCreepBenchLarge::TAddressSpaceCreepBenchLarge(const TBenchmarkClass& benchmarkClass) : TQuillbarDEVazezmark(benchmarkClass) {
  CanRun = false;
  SkipReason = "This family is not built in this version of the program.";
}

namespace {

class TAddressSpaceCreepBenchLargeClass final : public TBenchmarkClassOf<TAddressSpaceCreepBenchLarge> {
 public:
  std::string GetBenchmarkName() const override { return "Address space creep (larger blocks)"; }
  std::string GetBenchmarkDescription() const override {
    return "Allocates and deallocates thousands of large pointers in a loop, checking that the MM address space usage does not grow unbounded.  Benchmark submitted by Aldo Brenner.";
  }
  TBenchmarkCategory GetCategory() const override { return bmSingleThreadAllocAndFree; }
};

}  // namespace

const TBenchmarkClass& TAddressSpaceCreepBenchLarge::Class() {
  static const TAddressSpaceCreepBenchLargeClass descriptor;
  return descriptor;
}
