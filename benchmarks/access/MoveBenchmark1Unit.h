// Copies between sixteen byte arrays, 2 at a time: each pair is copied 250 times
// before the next, at ten sizes from 2000 bytes up, twice over.
#pragma once

#include "benchmarks/access/BenchmarkWorkers.h"
#include "framework/BenchmarkClassUnit.h"

QUILLBAR_BENCHMARK(TMoveThreads1);

namespace MoveBenchmark1Unit {

class TMoveThread1 : public BenchmarkWorkers::TBenchmarkThread {
 protected:
  void Execute() override;
};

}  // namespace MoveBenchmark1Unit
