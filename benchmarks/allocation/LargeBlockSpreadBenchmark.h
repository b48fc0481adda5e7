// Not built yet: class-level answers only; construction refuses to run.
#pragma once

#include "framework/BenchmarkClassUnit.h"

class TLargeBlockSpreadBench : public TQuillbarDEVazezmark {
 public:
  explicit TLargeBlockSpreadBench(const TBenchmarkClass& benchmarkClass);
  static const TBenchmarkClass& Class();
};
