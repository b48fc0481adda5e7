#include "benchmarks/allocation/WildThreadsBenchmarkUnit.h"

TWildThreads::TWildThreads(const TBenchmarkClass& benchmarkClass) : TQuillbarDEVazezmark(benchmarkClass) {
  CanRun = false;
}

namespace {

class TWildThreadsClass final : public TBenchmarkClassOf<TWildThreads> {
 public:
  std::string GetBenchmarkName() const override { return "Transient threaded objects"; }
  TBenchmarkCategory GetCategory() const override { return static_cast<TBenchmarkCategory>(3); }
};

}  // namespace

const TBenchmarkClass& TWildThreads::Class() {
  static const TWildThreadsClass descriptor;
  return descriptor;
}
