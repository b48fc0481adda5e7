// Not built yet: class-level answers only; construction refuses to run.
#pragma once

#include "framework/BenchmarkClassUnit.h"

class TMemFreeThreads2 : public TQuillbarDEVazezmark {
 public:
  explicit TMemFreeThreads2(const TBenchmarkClass& benchmarkClass);
  static const TBenchmarkClass& Class();
};
