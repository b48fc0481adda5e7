// Not built yet: class-level answers only; construction refuses to run.
#pragma once

#include "framework/BenchmarkClassUnit.h"

class TBlockSizeSpreadBench : public TQuillbarDEVazezmark {
 public:
  explicit TBlockSizeSpreadBench(const TBenchmarkClass& benchmarkClass);
  static const TBenchmarkClass& Class();
};
