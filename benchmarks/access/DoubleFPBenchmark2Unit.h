// Double pairs in 18 arrays, 6 at a time: two triples' kernels run side by side over
// all elements, three times, before the next two.
#pragma once

#include "benchmarks/access/BenchmarkWorkers.h"
#include "framework/BenchmarkClassUnit.h"

class TDoubleFPThreads2 : public TQuillbarDEVazezmark {
 public:
  using TQuillbarDEVazezmark::TQuillbarDEVazezmark;
  void RunBenchmark() override;
  static const TBenchmarkClass& Class();
};

namespace DoubleFPBenchmark2Unit {

class TDoubleFPThread2 : public BenchmarkWorkers::TBenchmarkThread {
 protected:
  void Execute() override;
};

}  // namespace DoubleFPBenchmark2Unit
