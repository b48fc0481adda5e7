/*
 * Times memory copies on one worker thread. The run starts the worker, whose Execute hands
 * RunMoveSteps a callback holding the order of the copies; staying on one pair keeps reusing the
 * same two arrays.
 */
#include "benchmarks/access/MoveBenchmark1Unit.h"

#include "benchmarks/access/MoveArrays.h"

using namespace MoveArrays;

namespace MoveBenchmark1Unit {

void TMoveThread1::Execute() {
  RunMoveSteps(*Benchmark, [](std::uint8_t* const* b, NativeInt size) {
    for (int pair = 0; pair < PairCount; ++pair)
      for (int move = 0; move < MovesPerPair; ++move) MovePair(b, pair, size);
  });
}

}  // namespace MoveBenchmark1Unit

void TMoveThreads1::RunBenchmark() {
  TQuillbarDEVazezmark::RunBenchmark();
  BenchmarkWorkers::RunWorkers<MoveBenchmark1Unit::TMoveThread1>(*this, BenchmarkWorkers::OneWorker);
}

QUILLBAR_BENCHMARK_ANSWERS(TMoveThreads1, .Name = "Move Benchmark1 2 arrays at a time", .SpeedWeight = 0.9,
                           .Description = MoveDescription);
