// The real-world mix spread over ten worker threads that reallocate and use.
#pragma once

#include "framework/BenchmarkClassUnit.h"

class TMultiThreadReallocateBenchmark : public TQuillbarDEVazezmark {
 public:
  using TQuillbarDEVazezmark::TQuillbarDEVazezmark;
  void RunBenchmark() override;
  static const TBenchmarkClass& Class();
};
