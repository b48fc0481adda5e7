// Double pairs in 18 arrays, 3 at a time: each triple's kernel runs over all elements,
// three times, before the next triple's.
#pragma once

#include "benchmarks/access/BenchmarkWorkers.h"
#include "framework/BenchmarkClassUnit.h"

QUILLBAR_BENCHMARK(TDoubleFPThreads1);

namespace DoubleFPBenchmark1Unit {

class TDoubleFPThread1 : public BenchmarkWorkers::TBenchmarkThread {
 protected:
  void Execute() override;
};

}  // namespace DoubleFPBenchmark1Unit
