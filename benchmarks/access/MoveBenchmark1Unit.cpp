/*
 * Supplies the copy order for the shared growth loop: RunMoveSteps sizes the arrays and calls the
 * lambda at each size, and the sample follows when it returns.
 */
#include "benchmarks/access/MoveBenchmark1Unit.h"

#include "benchmarks/access/MoveArrays.h"

using namespace MoveArrays;

namespace MoveBenchmark1Unit {

void TMoveThread1::Execute() {
  RunMoveSteps(*Benchmark, [](std::uint8_t* const* b, NativeInt size) {
    // One pair gets all its copies before the next, so at size 2000 the same two arrays carry 250
    // * 2000 = 500000 bytes in a row.
    for (int pair = 0; pair < PairCount; ++pair)
      for (int move = 0; move < MovesPerPair; ++move) MovePair(b, pair, size);
  });
}

}  // namespace MoveBenchmark1Unit

void TMoveThreads1::RunBenchmark() {
  TQuillbarDEVazezmark::RunBenchmark();
  BenchmarkWorkers::RunWorkers<MoveBenchmark1Unit::TMoveThread1>(*this, BenchmarkWorkers::OneWorker);
}

namespace {

class TMoveThreads1Class final : public TBenchmarkClassOf<TMoveThreads1> {
 public:
  std::string GetBenchmarkName() const override { return "Move Benchmark1 2 arrays at a time"; }
  std::string GetBenchmarkDescription() const override { return MoveDescription; }
  double GetSpeedWeight() const override { return 0.9; }
};

}  // namespace

const TBenchmarkClass& TMoveThreads1::Class() {
  static const TMoveThreads1Class descriptor;
  return descriptor;
}
