// Ten thousand blocks of up to 70,000 bytes replaced at random sizes, one byte in
// every page of each new block touched.
#pragma once

#include "benchmarks/allocation/AddressSpaceCreepBenchmark.h"

class TAddressSpaceCreepBenchLarge : public TBlockTableBench<10000> {
 public:
  using TBlockTableBench::TBlockTableBench;
  void RunBenchmark() override;
  static const TBenchmarkClass& Class();
};
