// Not built yet: class-level answers only; construction refuses to run.
#pragma once

#include "framework/BenchmarkClassUnit.h"

class TSingleThreadAllocMemBenchmark : public TQuillbarDEVazezmark {
 public:
  explicit TSingleThreadAllocMemBenchmark(const TBenchmarkClass& benchmarkClass);
  static const TBenchmarkClass& Class();
};
