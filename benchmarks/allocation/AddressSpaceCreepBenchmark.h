// Not built yet: class-level answers only; construction refuses to run.
#pragma once

#include "framework/BenchmarkClassUnit.h"

class TAddressSpaceCreepBench : public TQuillbarDEVazezmark {
 public:
  explicit TAddressSpaceCreepBench(const TBenchmarkClass& benchmarkClass);
  static const TBenchmarkClass& Class();
};
