/*
 * Times floating-point work on six arrays of single pairs. The run starts one worker, whose
 * Execute passes the sizes and a callback to RunSingleSteps, which calls it with the arrays and an
 * element count.
 */
#include "benchmarks/access/SingleFPBenchmark1Unit.h"

#include "benchmarks/access/FloatingPointArrays.h"

using namespace FloatingPointArrays;

namespace SingleFPBenchmark1Unit {

constexpr int Arrays = 6;
constexpr NativeInt Limit = 6000;
// From 1000, 94 steps of 53 give 5982; one more would give 6035, past Limit.
constexpr NativeInt Step = 53;
constexpr int Repetitions = 501;
// The arrays passed first and second to a kernel; 2 and 5 come third.
constexpr int Sources[] = {0, 1, 3, 4};

void TSingleFPThread::Execute() {
  RunSingleSteps<Arrays>(*Benchmark, Limit, Step, Sources, [](TSinglePair* const* s, NativeInt n) {
    // Each element is computed 501 times before the next.
    for (NativeInt i = 0; i < n; ++i)
      for (int repetition = 0; repetition < Repetitions; ++repetition) {
        Kernel<SingleTerms>(s[0][i], s[1][i], s[2][i]);
        Kernel<SingleTerms>(s[3][i], s[4][i], s[5][i]);
      }
  });
}

}  // namespace SingleFPBenchmark1Unit

void TSingleFPThreads::RunBenchmark() {
  TQuillbarDEVazezmark::RunBenchmark();
  BenchmarkWorkers::RunWorkers<SingleFPBenchmark1Unit::TSingleFPThread>(*this, BenchmarkWorkers::OneWorker);
}

QUILLBAR_BENCHMARK_ANSWERS(TSingleFPThreads, .Name = "Single Variables Access 6 arrays at a time", .SpeedWeight = 0.9,
                           .Description = SingleDescription);
