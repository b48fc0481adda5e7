// The real-world mix on the benchmark thread: allocate, use and free.
#pragma once

#include "framework/BenchmarkClassUnit.h"

class TSingleThreadAllocateAndFreeBenchmark : public TQuillbarDEVazezmark {
 public:
  using TQuillbarDEVazezmark::TQuillbarDEVazezmark;
  void RunBenchmark() override;
  static const TBenchmarkClass& Class();
};
