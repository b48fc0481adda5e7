// Not built yet: class-level answers only; construction refuses to run.
#pragma once

#include "framework/BenchmarkClassUnit.h"

class TDoubleFPThreads3 : public TQuillbarDEVazezmark {
 public:
  explicit TDoubleFPThreads3(const TBenchmarkClass& benchmarkClass);
  static const TBenchmarkClass& Class();
};
