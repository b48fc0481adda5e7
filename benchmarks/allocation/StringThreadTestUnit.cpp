#include "benchmarks/allocation/StringThreadTestUnit.h"

TManyThreadsTest::TManyThreadsTest(const TBenchmarkClass& benchmarkClass) : TQuillbarDEVazezmark(benchmarkClass) {
  CanRun = false;
  SkipReason = "This family is not built in this version of the program.";
}

namespace {

class TManyThreadsTestClass final : public TBenchmarkClassOf<TManyThreadsTest> {
 public:
  std::string GetBenchmarkName() const override { return "ManyShortLivedThreads"; }
  std::string GetBenchmarkDescription() const override {
    return "A benchmark that has many temporary threads, each doing a little string processing. "
           "This test exposes possible multithreading issues in a memory manager and large per-thread "
           "memory requirements.";
  }
  double GetSpeedWeight() const override { return 0.8; }
  TBenchmarkCategory GetCategory() const override { return bmMultiThreadRealloc; }
};

}  // namespace

const TBenchmarkClass& TManyThreadsTest::Class() {
  static const TManyThreadsTestClass descriptor;
  return descriptor;
}

TStringThreadTest::TStringThreadTest(const TBenchmarkClass& benchmarkClass) : TQuillbarDEVazezmark(benchmarkClass) {
  CanRun = false;
  SkipReason = "This family is not built in this version of the program.";
}

namespace {

class TStringThreadTestClass final : public TBenchmarkClassOf<TStringThreadTest> {
 public:
  std::string GetBenchmarkName() const override { return "StringThreadTest"; }
  std::string GetBenchmarkDescription() const override {
    return "A benchmark that does string manipulations concurrently in 8 different threads";
  }
  double GetSpeedWeight() const override { return 0.8; }
  TBenchmarkCategory GetCategory() const override { return bmMultiThreadRealloc; }
};

}  // namespace

const TBenchmarkClass& TStringThreadTest::Class() {
  static const TStringThreadTestClass descriptor;
  return descriptor;
}
