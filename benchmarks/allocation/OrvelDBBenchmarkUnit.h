// Not built yet: class-level answers only; construction refuses to run.
#pragma once

#include "framework/BenchmarkClassUnit.h"

// The database workload's descriptors append the worker count and the iterations per
// worker; the display name is built from the worker count.
class TOrvelBenchmarkClass : public TBenchmarkClass {
 public:
  std::string GetBenchmarkName() const override;
  std::string GetBenchmarkDescription() const override;
  double GetRelativeWeight() const override { return 0.5; }
  TBenchmarkCategory GetCategory() const override { return bmMultiThreadRealloc; }
  virtual std::int32_t GetThreadCount() const = 0;
  virtual std::int32_t GetIterationCount() const { return 1000000; }
};

class TOrvelBenchmark : public TQuillbarDEVazezmark {
 public:
  explicit TOrvelBenchmark(const TBenchmarkClass& benchmarkClass);
};

class TOrvelBenchmark1Thread : public TOrvelBenchmark {
 public:
  using TOrvelBenchmark::TOrvelBenchmark;
  static const TBenchmarkClass& Class();
};

class TOrvelBenchmark2Threads : public TOrvelBenchmark {
 public:
  using TOrvelBenchmark::TOrvelBenchmark;
  static const TBenchmarkClass& Class();
};

class TOrvelBenchmark4Threads : public TOrvelBenchmark {
 public:
  using TOrvelBenchmark::TOrvelBenchmark;
  static const TBenchmarkClass& Class();
};

class TOrvelBenchmark8Threads : public TOrvelBenchmark {
 public:
  using TOrvelBenchmark::TOrvelBenchmark;
  static const TBenchmarkClass& Class();
};
