// Not built yet: class-level answers only; construction refuses to run.
#pragma once

#include "framework/BenchmarkClassUnit.h"

class TSmallDownsizeBench : public TQuillbarDEVazezmark {
 public:
  explicit TSmallDownsizeBench(const TBenchmarkClass& benchmarkClass);
  static const TBenchmarkClass& Class();
};
