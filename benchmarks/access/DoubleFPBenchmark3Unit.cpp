/*
 * Measures access with all 18 arrays in play at every index, so that many address streams compete
 * for the cache at once. A single worker does the run through RunDoubleSteps.
 */
#include "benchmarks/access/DoubleFPBenchmark3Unit.h"

#include "benchmarks/access/FloatingPointArrays.h"

using namespace FloatingPointArrays;

namespace DoubleFPBenchmark3Unit {

void TDoubleFPThread3::Execute() {
  // All 12 source arrays are refilled with 1.0 in every step, so each result element is 10.0. A
  // kernel writes its own triple's third array, which no kernel reads, so the loop order changes
  // the access pattern and not the values.
  RunDoubleSteps(*Benchmark, AllTripleSources, [](TDoublePair* const* d, NativeInt n) {
    for (int repetition = 0; repetition < DoubleRepetitions; ++repetition)
      for (NativeInt i = 0; i < n; ++i)
        for (int triple = 0; triple < Triples; ++triple) TripleKernel(d, triple, i);
  });
}

}  // namespace DoubleFPBenchmark3Unit

void TDoubleFPThreads3::RunBenchmark() {
  TQuillbarDEVazezmark::RunBenchmark();
  BenchmarkWorkers::RunWorkers<DoubleFPBenchmark3Unit::TDoubleFPThread3>(*this, BenchmarkWorkers::OneWorker);
}

namespace {

class TDoubleFPThreads3Class final : public TBenchmarkClassOf<TDoubleFPThreads3> {
 public:
  std::string GetBenchmarkName() const override { return "Double Variables Access 18 arrays at a time"; }
  std::string GetBenchmarkDescription() const override { return DoubleDescription; }
  double GetSpeedWeight() const override { return 0.9; }
};

}  // namespace

const TBenchmarkClass& TDoubleFPThreads3::Class() {
  static const TDoubleFPThreads3Class descriptor;
  return descriptor;
}
