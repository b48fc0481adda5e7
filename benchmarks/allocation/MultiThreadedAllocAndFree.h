// The real-world mix spread over ten worker threads that allocate, use and free.
#pragma once

#include "framework/BenchmarkClassUnit.h"

class TMultiThreadAllocateAndFreeBenchmark : public TQuillbarDEVazezmark {
 public:
  using TQuillbarDEVazezmark::TQuillbarDEVazezmark;
  void RunBenchmark() override;
  static const TBenchmarkClass& Class();
};
