// Not built yet: class-level answers only; construction refuses to run.
#pragma once

#include "framework/BenchmarkClassUnit.h"

class TSingleThreadAllocateAndFreeBenchmark : public TQuillbarDEVazezmark {
 public:
  explicit TSingleThreadAllocateAndFreeBenchmark(const TBenchmarkClass& benchmarkClass);
  static const TBenchmarkClass& Class();
};
