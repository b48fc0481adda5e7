// Not built yet: class-level answers only; construction refuses to run.
#pragma once

#include "framework/BenchmarkClassUnit.h"

class TMultiThreadAllocateAndFreeBenchmark : public TQuillbarDEVazezmark {
 public:
  explicit TMultiThreadAllocateAndFreeBenchmark(const TBenchmarkClass& benchmarkClass);
  static const TBenchmarkClass& Class();
};
