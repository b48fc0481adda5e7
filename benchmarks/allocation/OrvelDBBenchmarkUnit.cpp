#include "benchmarks/allocation/OrvelDBBenchmarkUnit.h"

TOrvelBenchmark1Thread::TOrvelBenchmark1Thread(const TBenchmarkClass& benchmarkClass) : TQuillbarDEVazezmark(benchmarkClass) {
  CanRun = false;
}

namespace {

class TOrvelBenchmark1ThreadClass final : public TBenchmarkClassOf<TOrvelBenchmark1Thread> {
 public:
  std::string GetBenchmarkName() const override { return "OrvelDB with 1 thread(s)"; }
  double GetRelativeWeight() const override { return 0.5; }
  TBenchmarkCategory GetCategory() const override { return static_cast<TBenchmarkCategory>(1); }
};

}  // namespace

const TBenchmarkClass& TOrvelBenchmark1Thread::Class() {
  static const TOrvelBenchmark1ThreadClass descriptor;
  return descriptor;
}

TOrvelBenchmark2Threads::TOrvelBenchmark2Threads(const TBenchmarkClass& benchmarkClass) : TQuillbarDEVazezmark(benchmarkClass) {
  CanRun = false;
}

namespace {

class TOrvelBenchmark2ThreadsClass final : public TBenchmarkClassOf<TOrvelBenchmark2Threads> {
 public:
  std::string GetBenchmarkName() const override { return "OrvelDB with 2 thread(s)"; }
  double GetRelativeWeight() const override { return 0.5; }
  TBenchmarkCategory GetCategory() const override { return static_cast<TBenchmarkCategory>(1); }
};

}  // namespace

const TBenchmarkClass& TOrvelBenchmark2Threads::Class() {
  static const TOrvelBenchmark2ThreadsClass descriptor;
  return descriptor;
}

TOrvelBenchmark4Threads::TOrvelBenchmark4Threads(const TBenchmarkClass& benchmarkClass) : TQuillbarDEVazezmark(benchmarkClass) {
  CanRun = false;
}

namespace {

class TOrvelBenchmark4ThreadsClass final : public TBenchmarkClassOf<TOrvelBenchmark4Threads> {
 public:
  std::string GetBenchmarkName() const override { return "OrvelDB with 4 thread(s)"; }
  double GetRelativeWeight() const override { return 0.5; }
  TBenchmarkCategory GetCategory() const override { return static_cast<TBenchmarkCategory>(1); }
};

}  // namespace

const TBenchmarkClass& TOrvelBenchmark4Threads::Class() {
  static const TOrvelBenchmark4ThreadsClass descriptor;
  return descriptor;
}

TOrvelBenchmark8Threads::TOrvelBenchmark8Threads(const TBenchmarkClass& benchmarkClass) : TQuillbarDEVazezmark(benchmarkClass) {
  CanRun = false;
}

namespace {

class TOrvelBenchmark8ThreadsClass final : public TBenchmarkClassOf<TOrvelBenchmark8Threads> {
 public:
  std::string GetBenchmarkName() const override { return "OrvelDB with 8 thread(s)"; }
  double GetRelativeWeight() const override { return 0.5; }
  TBenchmarkCategory GetCategory() const override { return static_cast<TBenchmarkCategory>(1); }
};

}  // namespace

const TBenchmarkClass& TOrvelBenchmark8Threads::Class() {
  static const TOrvelBenchmark8ThreadsClass descriptor;
  return descriptor;
}
