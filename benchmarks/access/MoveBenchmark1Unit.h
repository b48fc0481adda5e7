// Not built yet: class-level answers only; construction refuses to run.
#pragma once

#include "framework/BenchmarkClassUnit.h"

class TMoveThreads1 : public TQuillbarDEVazezmark {
 public:
  explicit TMoveThreads1(const TBenchmarkClass& benchmarkClass);
  static const TBenchmarkClass& Class();
};
