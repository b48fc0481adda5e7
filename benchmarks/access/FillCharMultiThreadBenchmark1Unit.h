// Two workers at the same time, each allocating five large blocks, filling each three
// times and freeing them, 33 passes; the usage is sampled once all is freed.
#pragma once

#include "benchmarks/access/BenchmarkWorkers.h"
#include "framework/BenchmarkClassUnit.h"

QUILLBAR_BENCHMARK(TFillCharThreads);

namespace FillCharMultiThreadBenchmark1Unit {

class TFillCharThread : public BenchmarkWorkers::TBenchmarkThread {
 protected:
  void Execute() override;
};

}  // namespace FillCharMultiThreadBenchmark1Unit
