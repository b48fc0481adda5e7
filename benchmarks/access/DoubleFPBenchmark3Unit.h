// Double pairs in 18 arrays, 18 at a time: all six triples' kernels run on each
// element in turn, three times over.
#pragma once

#include "benchmarks/access/BenchmarkWorkers.h"
#include "framework/BenchmarkClassUnit.h"

QUILLBAR_BENCHMARK(TDoubleFPThreads3);

namespace DoubleFPBenchmark3Unit {

class TDoubleFPThread3 : public BenchmarkWorkers::TBenchmarkThread {
 protected:
  void Execute() override;
};

}  // namespace DoubleFPBenchmark3Unit
