// Not built yet: class-level answers only; construction refuses to run.
#pragma once

#include "framework/BenchmarkClassUnit.h"

class TSingleFPThreads : public TQuillbarDEVazezmark {
 public:
  explicit TSingleFPThreads(const TBenchmarkClass& benchmarkClass);
  static const TBenchmarkClass& Class();
};
