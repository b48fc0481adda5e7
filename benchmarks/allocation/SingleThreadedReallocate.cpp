#include "benchmarks/allocation/SingleThreadedReallocate.h"

#include <string>

#include "benchmarks/allocation/RealWorldMix.h"

void TSingleThreadReallocateBenchmark::RunBenchmark() {
  TQuillbarDEVazezmark::RunBenchmark();
  RealWorldMix::RunSingleThreadMix(*this, RealWorldMix::TRenewal::Reallocate);
}

const TBenchmarkClass& TSingleThreadReallocateBenchmark::Class() {
  return DescribedBenchmarkClass<TSingleThreadReallocateBenchmark>(
      {.Name = "Single-threaded reallocate and use",
       .Description = std::string("A single-threaded benchmark that allocates and reallocates memory blocks. ") +
                      RealWorldMix::MixDescriptionTail,
       .SpeedWeight = 0.6,
       .Category = bmSingleThreadRealloc});
}
