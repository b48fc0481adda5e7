// Not built yet: class-level answers only; construction refuses to run.
#pragma once

#include "framework/BenchmarkClassUnit.h"

class TReallocBench : public TQuillbarDEVazezmark {
 public:
  explicit TReallocBench(const TBenchmarkClass& benchmarkClass);
  static const TBenchmarkClass& Class();
};
