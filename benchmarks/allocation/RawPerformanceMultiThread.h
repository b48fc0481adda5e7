// Not built yet: class-level answers only; construction refuses to run.
#pragma once

#include "framework/BenchmarkClassUnit.h"

class TRawPerformanceMultiThread : public TQuillbarDEVazezmark {
 public:
  explicit TRawPerformanceMultiThread(const TBenchmarkClass& benchmarkClass);
  static const TBenchmarkClass& Class();
};
