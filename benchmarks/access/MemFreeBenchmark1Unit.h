// Not built yet: class-level answers only; construction refuses to run.
#pragma once

#include "framework/BenchmarkClassUnit.h"

class TMemFreeThreads1 : public TQuillbarDEVazezmark {
 public:
  explicit TMemFreeThreads1(const TBenchmarkClass& benchmarkClass);
  static const TBenchmarkClass& Class();
};
