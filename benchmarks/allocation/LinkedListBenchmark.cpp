#include "benchmarks/allocation/LinkedListBenchmark.h"

TLinkedListBench::TLinkedListBench(const TBenchmarkClass& benchmarkClass) : TQuillbarDEVazezmark(benchmarkClass) {
  CanRun = false;
}

namespace {

class TLinkedListBenchClass final : public TBenchmarkClassOf<TLinkedListBench> {
 public:
  std::string GetBenchmarkName() const override { return "Linked-list container benchmark"; }
  double GetSpeedWeight() const override { return 0.8; }
};

}  // namespace

const TBenchmarkClass& TLinkedListBench::Class() {
  static const TLinkedListBenchClass descriptor;
  return descriptor;
}
