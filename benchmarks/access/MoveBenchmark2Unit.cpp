/*
 * Times memory copies that alternate between two pairs of arrays. The run starts one worker, whose
 * Execute hands RunMoveSteps the callback with the copy order.
 */
#include "benchmarks/access/MoveBenchmark2Unit.h"

#include "benchmarks/access/MoveArrays.h"

using namespace MoveArrays;

namespace MoveBenchmark2Unit {

void TMoveThread2::Execute() {
  RunMoveSteps(*Benchmark, [](std::uint8_t* const* b, NativeInt size) {
    // Advances by 2 as the body also copies pair + 1, so PairCount must be even.
    for (int pair = 0; pair < PairCount; pair += 2)
      for (int move = 0; move < MovesPerPair; ++move) {
        MovePair(b, pair, size);
        MovePair(b, pair + 1, size);
      }
  });
}

}  // namespace MoveBenchmark2Unit

void TMoveThreads2::RunBenchmark() {
  TQuillbarDEVazezmark::RunBenchmark();
  BenchmarkWorkers::RunWorkers<MoveBenchmark2Unit::TMoveThread2>(*this, BenchmarkWorkers::OneWorker);
}

QUILLBAR_BENCHMARK_ANSWERS(TMoveThreads2, .Name = "Move Benchmark2 4 arrays at a time", .SpeedWeight = 0.9,
                           .Description = MoveDescription);
