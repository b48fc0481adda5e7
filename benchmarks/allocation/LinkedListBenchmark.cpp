#include "benchmarks/allocation/LinkedListBenchmark.h"

TLinkedListBench::TLinkedListBench(const TBenchmarkClass& benchmarkClass) : TQuillbarDEVazezmark(benchmarkClass) {
  CanRun = false;
  SkipReason = "This family is not built in this version of the program.";
}

namespace {

class TLinkedListBenchClass final : public TBenchmarkClassOf<TLinkedListBench> {
 public:
  std::string GetBenchmarkName() const override { return "Linked-list container benchmark"; }
  std::string GetBenchmarkDescription() const override {
    return "Allocates a linked list containers and then navigates back and forth through it multiple times.";
  }
  double GetSpeedWeight() const override { return 0.8; }
};

}  // namespace

const TBenchmarkClass& TLinkedListBench::Class() {
  static const TLinkedListBenchClass descriptor;
  return descriptor;
}
