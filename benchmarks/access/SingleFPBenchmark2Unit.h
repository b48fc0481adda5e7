// Single pairs in 3 arrays: one kernel over all elements, 21 times, as the arrays grow
// from 1000 to 99000 elements.
#pragma once

#include "benchmarks/access/BenchmarkWorkers.h"
#include "framework/BenchmarkClassUnit.h"

QUILLBAR_BENCHMARK(TSingleFPThreads2);

namespace SingleFPBenchmark2Unit {

class TSingleFPThread2 : public BenchmarkWorkers::TBenchmarkThread {
 protected:
  void Execute() override;
};

}  // namespace SingleFPBenchmark2Unit
