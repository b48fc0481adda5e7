#include "benchmarks/allocation/AddressSpaceCreepBenchmark.h"

TAddressSpaceCreepBench::TAddressSpaceCreepBench(const TBenchmarkClass& benchmarkClass) : TQuillbarDEVazezmark(benchmarkClass) {
  CanRun = false;
  SkipReason = "This family is not built in this version of the program.";
}

namespace {

class TAddressSpaceCreepBenchClass final : public TBenchmarkClassOf<TAddressSpaceCreepBench> {
 public:
  std::string GetBenchmarkName() const override { return "Address space creep benchmark"; }
  std::string GetBenchmarkDescription() const override {
    return "Allocates and deallocates millions of pointers in a loop, checking that the MM address space usage does not grow unbounded.  Benchmark submitted by Aldo Brenner.";
  }
  TBenchmarkCategory GetCategory() const override { return bmSingleThreadAllocAndFree; }
};

}  // namespace

const TBenchmarkClass& TAddressSpaceCreepBench::Class() {
  static const TAddressSpaceCreepBenchClass descriptor;
  return descriptor;
}
