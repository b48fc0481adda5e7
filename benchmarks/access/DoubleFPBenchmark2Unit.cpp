/*
 * Runs one worker through the growth loop and returns once it has been freed. Each call of the
 * lambda makes 3 x 3 passes, and every pass works on two triples at each index.
 */
#include "benchmarks/access/DoubleFPBenchmark2Unit.h"

#include "benchmarks/access/FloatingPointArrays.h"

using namespace FloatingPointArrays;

namespace DoubleFPBenchmark2Unit {

void TDoubleFPThread2::Execute() {
  RunDoubleSteps(*Benchmark, FirstTripleSources, [](TDoublePair* const* d, NativeInt n) {
    // The step of 2 needs an even Triples: 0, 2 and 4 also cover 1, 3 and 5.
    for (int triple = 0; triple < Triples; triple += 2)
      for (int repetition = 0; repetition < DoubleRepetitions; ++repetition)
        for (NativeInt i = 0; i < n; ++i) {
          TripleKernel(d, triple, i);
          TripleKernel(d, triple + 1, i);
        }
  });
}

}  // namespace DoubleFPBenchmark2Unit

void TDoubleFPThreads2::RunBenchmark() {
  TQuillbarDEVazezmark::RunBenchmark();
  BenchmarkWorkers::RunWorkers<DoubleFPBenchmark2Unit::TDoubleFPThread2>(*this, BenchmarkWorkers::OneWorker);
}

QUILLBAR_BENCHMARK_ANSWERS(TDoubleFPThreads2, .Name = "Double Variables Access 6 arrays at a time", .SpeedWeight = 0.9,
                           .Description = DoubleDescription);
