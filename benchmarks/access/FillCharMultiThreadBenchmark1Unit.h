// Not built yet: class-level answers only; construction refuses to run.
#pragma once

#include "framework/BenchmarkClassUnit.h"

class TFillCharThreads : public TQuillbarDEVazezmark {
 public:
  explicit TFillCharThreads(const TBenchmarkClass& benchmarkClass);
  static const TBenchmarkClass& Class();
};
