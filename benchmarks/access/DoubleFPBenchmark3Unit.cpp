/*
 * Runs one worker whose lambda makes three passes per array length, with the triple loop
 * innermost, so all 18 arrays are visited at index i before i + 1.
 */
#include "benchmarks/access/DoubleFPBenchmark3Unit.h"

#include "benchmarks/access/FloatingPointArrays.h"

using namespace FloatingPointArrays;

namespace DoubleFPBenchmark3Unit {

void TDoubleFPThread3::Execute() {
  RunDoubleSteps(*Benchmark, AllTripleSources, [](TDoublePair* const* d, NativeInt n) {
    // The third array of each triple needs no initial value, since the kernels only write it.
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

QUILLBAR_BENCHMARK_ANSWERS(TDoubleFPThreads3, .Name = "Double Variables Access 18 arrays at a time", .SpeedWeight = 0.9,
                           .Description = DoubleDescription);
