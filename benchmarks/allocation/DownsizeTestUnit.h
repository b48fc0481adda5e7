// Not built yet: class-level answers only; construction refuses to run.
#pragma once

#include "framework/BenchmarkClassUnit.h"

class TDownsizeTest : public TQuillbarDEVazezmark {
 public:
  explicit TDownsizeTest(const TBenchmarkClass& benchmarkClass);
  static const TBenchmarkClass& Class();
};
