// The real-world mix on the benchmark thread: reallocate and use.
#pragma once

#include "framework/BenchmarkClassUnit.h"

class TSingleThreadReallocateBenchmark : public TQuillbarDEVazezmark {
 public:
  using TQuillbarDEVazezmark::TQuillbarDEVazezmark;
  void RunBenchmark() override;
  static const TBenchmarkClass& Class();
};
