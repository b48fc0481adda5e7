// Not built yet: class-level answers only; construction refuses to run.
#pragma once

#include "framework/BenchmarkClassUnit.h"

class TMoveThreads2 : public TQuillbarDEVazezmark {
 public:
  explicit TMoveThreads2(const TBenchmarkClass& benchmarkClass);
  static const TBenchmarkClass& Class();
};
