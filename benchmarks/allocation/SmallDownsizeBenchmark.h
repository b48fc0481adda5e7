// Small blocks allocated and at once shrunk five times, two million of them.
#pragma once

#include "benchmarks/allocation/SmallUpsizeBenchmark.h"

class TSmallDownsizeBench : public TSmallResizeBench {
 public:
  using TSmallResizeBench::TSmallResizeBench;
  void RunBenchmark() override;
  static const TBenchmarkClass& Class();
};
