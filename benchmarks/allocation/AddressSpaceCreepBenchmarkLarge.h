// Not built yet: class-level answers only; construction refuses to run.
#pragma once

#include "framework/BenchmarkClassUnit.h"

class TAddressSpaceCreepBenchLarge : public TQuillbarDEVazezmark {
 public:
  explicit TAddressSpaceCreepBenchLarge(const TBenchmarkClass& benchmarkClass);
  static const TBenchmarkClass& Class();
};
