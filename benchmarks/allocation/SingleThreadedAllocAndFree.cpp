/*
 * Runs the shared real-world mix on the calling thread in its free-and-get form, where an entry's
 * old block is given back before its replacement is requested.
 */
#include "benchmarks/allocation/SingleThreadedAllocAndFree.h"

#include <string>

#include "benchmarks/allocation/RealWorldMix.h"

void TSingleThreadAllocateAndFreeBenchmark::RunBenchmark() {
  TQuillbarDEVazezmark::RunBenchmark();
  RealWorldMix::RunSingleThreadMix(*this, RealWorldMix::TRenewal::FreeAndGet);
}

QUILLBAR_BENCHMARK_ANSWERS(
    TSingleThreadAllocateAndFreeBenchmark, .Name = "Single-threaded allocate, use and free",
    .Category = bmSingleThreadAllocAndFree, .SpeedWeight = 0.6,
    .Description = std::string("A single-threaded benchmark that allocates and frees memory blocks. ") +
                   RealWorldMix::MixDescriptionTail);
