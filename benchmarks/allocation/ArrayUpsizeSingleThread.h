// One dynamic array grown by one 8-byte element at a time, as a debug-information
// reader does.
#pragma once

#include "framework/BenchmarkClassUnit.h"

class TArrayUpsizeSingleThread : public TQuillbarDEVazezmark {
 public:
  using TQuillbarDEVazezmark::TQuillbarDEVazezmark;
  void RunBenchmark() override;
  static const TBenchmarkClass& Class();
};
