// Copies between sixteen byte arrays, 4 at a time: two pairs are copied in turn, 250
// times, before the next two, at ten sizes from 2000 bytes up, twice over.
#pragma once

#include "benchmarks/access/BenchmarkWorkers.h"
#include "framework/BenchmarkClassUnit.h"

QUILLBAR_BENCHMARK(TMoveThreads2);

namespace MoveBenchmark2Unit {

class TMoveThread2 : public BenchmarkWorkers::TBenchmarkThread {
 protected:
  void Execute() override;
};

}  // namespace MoveBenchmark2Unit
