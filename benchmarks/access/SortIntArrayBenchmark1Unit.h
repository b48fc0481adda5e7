// Not built yet: class-level answers only; construction refuses to run.
#pragma once

#include "framework/BenchmarkClassUnit.h"

class TSortIntArrayThreads : public TQuillbarDEVazezmark {
 public:
  explicit TSortIntArrayThreads(const TBenchmarkClass& benchmarkClass);
  static const TBenchmarkClass& Class();
};
