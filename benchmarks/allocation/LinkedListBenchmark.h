// Not built yet: class-level answers only; construction refuses to run.
#pragma once

#include "framework/BenchmarkClassUnit.h"

class TLinkedListBench : public TQuillbarDEVazezmark {
 public:
  explicit TLinkedListBench(const TBenchmarkClass& benchmarkClass);
  static const TBenchmarkClass& Class();
};
