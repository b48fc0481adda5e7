// Double pairs in 18 arrays, 6 at a time: two triples' kernels run side by side over
// all elements, three times, before the next two.
#pragma once

#include "benchmarks/access/BenchmarkWorkers.h"
#include "framework/BenchmarkClassUnit.h"

QUILLBAR_BENCHMARK(TDoubleFPThreads2);

namespace DoubleFPBenchmark2Unit {

class TDoubleFPThread2 : public BenchmarkWorkers::TBenchmarkThread {
 protected:
  void Execute() override;
};

}  // namespace DoubleFPBenchmark2Unit
