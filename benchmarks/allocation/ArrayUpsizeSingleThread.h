// Not built yet: class-level answers only; construction refuses to run.
#pragma once

#include "framework/BenchmarkClassUnit.h"

class TArrayUpsizeSingleThread : public TQuillbarDEVazezmark {
 public:
  explicit TArrayUpsizeSingleThread(const TBenchmarkClass& benchmarkClass);
  static const TBenchmarkClass& Class();
};
