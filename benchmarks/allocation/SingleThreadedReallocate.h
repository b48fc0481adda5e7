// Not built yet: class-level answers only; construction refuses to run.
#pragma once

#include "framework/BenchmarkClassUnit.h"

class TSingleThreadReallocateBenchmark : public TQuillbarDEVazezmark {
 public:
  explicit TSingleThreadReallocateBenchmark(const TBenchmarkClass& benchmarkClass);
  static const TBenchmarkClass& Class();
};
