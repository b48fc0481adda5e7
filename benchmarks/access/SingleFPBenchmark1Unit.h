// Single pairs in 6 arrays: two kernels on each element, 501 times over before the
// next element, as the arrays grow from 1000 to 5982 elements.
#pragma once

#include "benchmarks/access/BenchmarkWorkers.h"
#include "framework/BenchmarkClassUnit.h"

QUILLBAR_BENCHMARK(TSingleFPThreads);

namespace SingleFPBenchmark1Unit {

class TSingleFPThread : public BenchmarkWorkers::TBenchmarkThread {
 protected:
  void Execute() override;
};

}  // namespace SingleFPBenchmark1Unit
