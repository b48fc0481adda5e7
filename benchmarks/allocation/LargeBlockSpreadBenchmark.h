// Two thousand blocks of one, two or three times 65,537 bytes, written in full,
// allocated and freed in five passes.
#pragma once

#include "benchmarks/allocation/AddressSpaceCreepBenchmark.h"

class TLargeBlockSpreadBench : public TBlockTableBench<2000> {
 public:
  static constexpr NativeInt SizeStep = 65537;

  using TBlockTableBench::TBlockTableBench;
  void RunBenchmark() override;
  static const TBenchmarkClass& Class();
};
