/*
 * Runs the shared table of mixed block sizes on the calling thread, renewing entries by
 * reallocation instead of a free and a get. The sizes, passes and block use come from
 * RunSingleThreadMix, which follows the base run.
 */
#include "benchmarks/allocation/SingleThreadedReallocate.h"

#include <string>

#include "benchmarks/allocation/RealWorldMix.h"

void TSingleThreadReallocateBenchmark::RunBenchmark() {
  TQuillbarDEVazezmark::RunBenchmark();
  RealWorldMix::RunSingleThreadMix(*this, RealWorldMix::TRenewal::Reallocate);
}

namespace {

class TSingleThreadReallocateBenchmarkClass final : public TBenchmarkClassOf<TSingleThreadReallocateBenchmark> {
 public:
  std::string GetBenchmarkName() const override { return "Single-threaded reallocate and use"; }
  std::string GetBenchmarkDescription() const override {
    // The std::string is needed because two C string pointers cannot be joined with +.
    return std::string("A single-threaded benchmark that allocates and reallocates memory blocks. ") +
           RealWorldMix::MixDescriptionTail;
  }
  double GetSpeedWeight() const override { return 0.6; }
  TBenchmarkCategory GetCategory() const override { return bmSingleThreadRealloc; }
};

}  // namespace

const TBenchmarkClass& TSingleThreadReallocateBenchmark::Class() {
  static const TSingleThreadReallocateBenchmarkClass descriptor;
  return descriptor;
}
