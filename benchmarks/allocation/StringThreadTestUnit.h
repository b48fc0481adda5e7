// Not built yet: class-level answers only; construction refuses to run.
#pragma once

#include "framework/BenchmarkClassUnit.h"

class TManyThreadsTest : public TQuillbarDEVazezmark {
 public:
  explicit TManyThreadsTest(const TBenchmarkClass& benchmarkClass);
  static const TBenchmarkClass& Class();
};

class TStringThreadTest : public TQuillbarDEVazezmark {
 public:
  explicit TStringThreadTest(const TBenchmarkClass& benchmarkClass);
  static const TBenchmarkClass& Class();
};
