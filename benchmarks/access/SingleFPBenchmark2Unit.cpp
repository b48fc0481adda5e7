/*
 * Times floating-point work that sweeps three arrays of single pairs from end to end. The run
 * starts one worker, whose Execute gives RunSingleSteps the sizes and the callback.
 */
#include "benchmarks/access/SingleFPBenchmark2Unit.h"

#include "benchmarks/access/FloatingPointArrays.h"

using namespace FloatingPointArrays;

namespace SingleFPBenchmark2Unit {

constexpr int Arrays = 3;
// Not reached itself: the last size is 99000, as the next step would equal it.
constexpr NativeInt Limit = 100000;
constexpr NativeInt Step = 1000;
constexpr int Repetitions = 21;
constexpr int Sources[] = {0, 1};

void TSingleFPThread2::Execute() {
  RunSingleSteps<Arrays>(*Benchmark, Limit, Step, Sources, [](TSinglePair* const* s, NativeInt n) {
    // The repetition is the outer loop, so an element is revisited after the whole array has been
    // passed.
    for (int repetition = 0; repetition < Repetitions; ++repetition)
      for (NativeInt i = 0; i < n; ++i) Kernel<SingleTerms>(s[0][i], s[1][i], s[2][i]);
  });
}

}  // namespace SingleFPBenchmark2Unit

void TSingleFPThreads2::RunBenchmark() {
  TQuillbarDEVazezmark::RunBenchmark();
  BenchmarkWorkers::RunWorkers<SingleFPBenchmark2Unit::TSingleFPThread2>(*this, BenchmarkWorkers::OneWorker);
}

QUILLBAR_BENCHMARK_ANSWERS(TSingleFPThreads2, .Name = "Single Variables Access 3 arrays at a time", .SpeedWeight = 0.9,
                           .Description = SingleDescription);
