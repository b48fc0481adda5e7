// Not built yet: class-level answers only; construction refuses to run.
#pragma once

#include "framework/BenchmarkClassUnit.h"

class TWildThreads : public TQuillbarDEVazezmark {
 public:
  explicit TWildThreads(const TBenchmarkClass& benchmarkClass);
  static const TBenchmarkClass& Class();
};
