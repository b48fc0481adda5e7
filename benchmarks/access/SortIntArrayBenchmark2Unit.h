// Not built yet: class-level answers only; construction refuses to run.
#pragma once

#include "framework/BenchmarkClassUnit.h"

class TQuickSortIntArrayThreads : public TQuillbarDEVazezmark {
 public:
  explicit TQuickSortIntArrayThreads(const TBenchmarkClass& benchmarkClass);
  static const TBenchmarkClass& Class();
};
