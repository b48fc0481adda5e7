// Not built yet: class-level answers only; construction refuses to run.
#pragma once

#include "framework/BenchmarkClassUnit.h"

class TOrvelBenchmark1Thread : public TQuillbarDEVazezmark {
 public:
  explicit TOrvelBenchmark1Thread(const TBenchmarkClass& benchmarkClass);
  static const TBenchmarkClass& Class();
};

class TOrvelBenchmark2Threads : public TQuillbarDEVazezmark {
 public:
  explicit TOrvelBenchmark2Threads(const TBenchmarkClass& benchmarkClass);
  static const TBenchmarkClass& Class();
};

class TOrvelBenchmark4Threads : public TQuillbarDEVazezmark {
 public:
  explicit TOrvelBenchmark4Threads(const TBenchmarkClass& benchmarkClass);
  static const TBenchmarkClass& Class();
};

class TOrvelBenchmark8Threads : public TQuillbarDEVazezmark {
 public:
  explicit TOrvelBenchmark8Threads(const TBenchmarkClass& benchmarkClass);
  static const TBenchmarkClass& Class();
};
