/*
 * Runs one worker through 501 array lengths, 9500 to 10000, and waits for it to end. At each
 * length the growth loop calls the lambda once, which makes 6 x 3 passes over the elements.
 */
#include "benchmarks/access/DoubleFPBenchmark1Unit.h"

#include "benchmarks/access/FloatingPointArrays.h"

using namespace FloatingPointArrays;

namespace DoubleFPBenchmark1Unit {

void TDoubleFPThread1::Execute() {
  RunDoubleSteps(*Benchmark, FirstTripleSources, [](TDoublePair* const* d, NativeInt n) {
    // Triple 1, for example, reads arrays 3 and 4 and writes 5.
    for (int triple = 0; triple < Triples; ++triple)
      for (int repetition = 0; repetition < DoubleRepetitions; ++repetition)
        for (NativeInt i = 0; i < n; ++i) TripleKernel(d, triple, i);
  });
}

}  // namespace DoubleFPBenchmark1Unit

void TDoubleFPThreads1::RunBenchmark() {
  TQuillbarDEVazezmark::RunBenchmark();
  BenchmarkWorkers::RunWorkers<DoubleFPBenchmark1Unit::TDoubleFPThread1>(*this, BenchmarkWorkers::OneWorker);
}

QUILLBAR_BENCHMARK_ANSWERS(TDoubleFPThreads1, .Name = "Double Variables Access 3 arrays at a time", .SpeedWeight = 0.9,
                           .Description = DoubleDescription);
