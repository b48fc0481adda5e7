#include "benchmarks/allocation/StringThreadTestUnit.h"

TManyThreadsTest::TManyThreadsTest(const TBenchmarkClass& benchmarkClass) : TQuillbarDEVazezmark(benchmarkClass) {
  CanRun = false;
}

namespace {

class TManyThreadsTestClass final : public TBenchmarkClassOf<TManyThreadsTest> {
 public:
  std::string GetBenchmarkName() const override { return "ManyShortLivedThreads"; }
  double GetSpeedWeight() const override { return 0.8; }
  TBenchmarkCategory GetCategory() const override { return static_cast<TBenchmarkCategory>(1); }
};

}  // namespace

const TBenchmarkClass& TManyThreadsTest::Class() {
  static const TManyThreadsTestClass descriptor;
  return descriptor;
}

TStringThreadTest::TStringThreadTest(const TBenchmarkClass& benchmarkClass) : TQuillbarDEVazezmark(benchmarkClass) {
  CanRun = false;
}

namespace {

class TStringThreadTestClass final : public TBenchmarkClassOf<TStringThreadTest> {
 public:
  std::string GetBenchmarkName() const override { return "StringThreadTest"; }
  double GetSpeedWeight() const override { return 0.8; }
  TBenchmarkCategory GetCategory() const override { return static_cast<TBenchmarkCategory>(1); }
};

}  // namespace

const TBenchmarkClass& TStringThreadTest::Class() {
  static const TStringThreadTestClass descriptor;
  return descriptor;
}
