// Not built yet: class-level answers only; construction refuses to run.
#pragma once

#include "framework/BenchmarkClassUnit.h"

class TRawPerformanceSingleThread : public TQuillbarDEVazezmark {
 public:
  explicit TRawPerformanceSingleThread(const TBenchmarkClass& benchmarkClass);
  static const TBenchmarkClass& Class();
};
