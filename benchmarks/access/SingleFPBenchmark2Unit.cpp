/*
 * Runs one kernel over a single triple of arrays in full sweeps, on one worker. RunSingleSteps
 * gets the sizes and the source list and calls the lambda with the array pointers and the element
 * count.
 */
#include "benchmarks/access/SingleFPBenchmark2Unit.h"

#include "benchmarks/access/FloatingPointArrays.h"

using namespace FloatingPointArrays;

namespace SingleFPBenchmark2Unit {

constexpr int Arrays = 3;
constexpr NativeInt Limit = 100000;
constexpr NativeInt Step = 1000;
constexpr int Repetitions = 21;
// The first two Kernel arguments; array 2, the third, is not listed.
constexpr int Sources[] = {0, 1};

void TSingleFPThread2::Execute() {
  RunSingleSteps<Arrays>(*Benchmark, Limit, Step, Sources, [](TSinglePair* const* s, NativeInt n) {
    // The repetition is the outer loop, so an element comes round again after the other n - 1 have
    // been visited: 1000 elements make 21 sweeps and 21000 kernel calls.
    for (int repetition = 0; repetition < Repetitions; ++repetition)
      for (NativeInt i = 0; i < n; ++i) Kernel<SingleTerms>(s[0][i], s[1][i], s[2][i]);
  });
}

}  // namespace SingleFPBenchmark2Unit

void TSingleFPThreads2::RunBenchmark() {
  TQuillbarDEVazezmark::RunBenchmark();
  BenchmarkWorkers::RunWorkers<SingleFPBenchmark2Unit::TSingleFPThread2>(*this, BenchmarkWorkers::OneWorker);
}

namespace {

class TSingleFPThreads2Class final : public TBenchmarkClassOf<TSingleFPThreads2> {
 public:
  std::string GetBenchmarkName() const override { return "Single Variables Access 3 arrays at a time"; }
  std::string GetBenchmarkDescription() const override { return SingleDescription; }
  double GetSpeedWeight() const override { return 0.9; }
};

}  // namespace

const TBenchmarkClass& TSingleFPThreads2::Class() {
  static const TSingleFPThreads2Class descriptor;
  return descriptor;
}
