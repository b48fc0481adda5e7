// Two million small blocks of 25 sizes, allocated and freed in three passes.
#pragma once

#include "benchmarks/allocation/AddressSpaceCreepBenchmark.h"

class TBlockSizeSpreadBench : public TBlockTableBench<2000000> {
 public:
  static constexpr std::uint8_t Marker = 13;

  using TBlockTableBench::TBlockTableBench;
  void RunBenchmark() override;
  static const TBenchmarkClass& Class();
};
