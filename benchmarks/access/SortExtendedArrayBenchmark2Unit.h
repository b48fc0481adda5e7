// Not built yet: class-level answers only; construction refuses to run.
#pragma once

#include "framework/BenchmarkClassUnit.h"

class TQuickSortExtendedArrayThreads : public TQuillbarDEVazezmark {
 public:
  explicit TQuickSortExtendedArrayThreads(const TBenchmarkClass& benchmarkClass);
  static const TBenchmarkClass& Class();
};
