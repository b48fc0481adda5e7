// Zero-filled allocation on one thread: speed, and a check that every block is zero.
#pragma once

#include "framework/BenchmarkClassUnit.h"

class TSingleThreadAllocMemBenchmark : public TQuillbarDEVazezmark {
 public:
  using TQuillbarDEVazezmark::TQuillbarDEVazezmark;
  void RunBenchmark() override;
  static const TBenchmarkClass& Class();
};
