#include "benchmarks/allocation/WildThreadsBenchmarkUnit.h"

TWildThreads::TWildThreads(const TBenchmarkClass& benchmarkClass) : TQuillbarDEVazezmark(benchmarkClass) {
  CanRun = false;
  SkipReason = "This family is not built in this version of the program.";
}

namespace {

class TWildThreadsClass final : public TBenchmarkClassOf<TWildThreads> {
 public:
  std::string GetBenchmarkName() const override { return "Transient threaded objects"; }
  std::string GetBenchmarkDescription() const override {
    return "A benchmark that tests many short-lived threads with many transient small objects. For meaningful results, do not run this benchmark in the debugger. Benchmark submitted by Lucan Morrow.";
  }
  TBenchmarkCategory GetCategory() const override { return bmMultiThreadAllocAndFree; }
};

}  // namespace

const TBenchmarkClass& TWildThreads::Class() {
  static const TWildThreadsClass descriptor;
  return descriptor;
}
