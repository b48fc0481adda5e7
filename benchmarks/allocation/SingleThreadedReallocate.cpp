/*
 * Runs the shared mix on the benchmark thread with Reallocate as its way of renewing blocks, and
 * joins the start of the description to the ending that the mix supplies.
 */
#include "benchmarks/allocation/SingleThreadedReallocate.h"

#include <string>

#include "benchmarks/allocation/RealWorldMix.h"

void TSingleThreadReallocateBenchmark::RunBenchmark() {
  TQuillbarDEVazezmark::RunBenchmark();
  RealWorldMix::RunSingleThreadMix(*this, RealWorldMix::TRenewal::Reallocate);
}

QUILLBAR_BENCHMARK_ANSWERS(
    TSingleThreadReallocateBenchmark, .Name = "Single-threaded reallocate and use", .Category = bmSingleThreadRealloc,
    .SpeedWeight = 0.6,
    .Description = std::string("A single-threaded benchmark that allocates and reallocates memory blocks. ") +
                   RealWorldMix::MixDescriptionTail);
