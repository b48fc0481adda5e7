// Not built yet: class-level answers only; construction refuses to run.
#pragma once

#include "framework/BenchmarkClassUnit.h"

class TSortExtendedArrayThreads : public TQuillbarDEVazezmark {
 public:
  explicit TSortExtendedArrayThreads(const TBenchmarkClass& benchmarkClass);
  static const TBenchmarkClass& Class();
};
