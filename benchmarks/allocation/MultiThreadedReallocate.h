// Not built yet: class-level answers only; construction refuses to run.
#pragma once

#include "framework/BenchmarkClassUnit.h"

class TMultiThreadReallocateBenchmark : public TQuillbarDEVazezmark {
 public:
  explicit TMultiThreadReallocateBenchmark(const TBenchmarkClass& benchmarkClass);
  static const TBenchmarkClass& Class();
};
