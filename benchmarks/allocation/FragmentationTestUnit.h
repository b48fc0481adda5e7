// Not built yet: class-level answers only; construction refuses to run.
#pragma once

#include "framework/BenchmarkClassUnit.h"

class TFragmentationTest : public TQuillbarDEVazezmark {
 public:
  explicit TFragmentationTest(const TBenchmarkClass& benchmarkClass);
  static const TBenchmarkClass& Class();
};
