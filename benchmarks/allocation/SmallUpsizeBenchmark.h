// Not built yet: class-level answers only; construction refuses to run.
#pragma once

#include "framework/BenchmarkClassUnit.h"

class TSmallUpsizeBench : public TQuillbarDEVazezmark {
 public:
  explicit TSmallUpsizeBench(const TBenchmarkClass& benchmarkClass);
  static const TBenchmarkClass& Class();
};
