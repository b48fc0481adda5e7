#include "benchmarks/allocation/SingleThreadedAllocAndFree.h"

#include <string>

#include "benchmarks/allocation/RealWorldMix.h"

void TSingleThreadAllocateAndFreeBenchmark::RunBenchmark() {
  TQuillbarDEVazezmark::RunBenchmark();
  RealWorldMix::RunSingleThreadMix(*this, RealWorldMix::TRenewal::FreeAndGet);
}

const TBenchmarkClass& TSingleThreadAllocateAndFreeBenchmark::Class() {
  return DescribedBenchmarkClass<TSingleThreadAllocateAndFreeBenchmark>(
      {.Name = "Single-threaded allocate, use and free",
       .Description = std::string("A single-threaded benchmark that allocates and frees memory blocks. ") +
                      RealWorldMix::MixDescriptionTail,
       .SpeedWeight = 0.6,
       .Category = bmSingleThreadAllocAndFree});
}
