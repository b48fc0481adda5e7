/*
 * Runs the shared table of mixed block sizes on the calling thread, renewing each entry by a free
 * and a get. Only that choice and the descriptive answers are made here; the table run itself
 * belongs to RunSingleThreadMix.
 */
#include "benchmarks/allocation/SingleThreadedAllocAndFree.h"

#include <string>

#include "benchmarks/allocation/RealWorldMix.h"

void TSingleThreadAllocateAndFreeBenchmark::RunBenchmark() {
  // The base run goes first, since RunSingleThreadMix is meant to follow it.
  TQuillbarDEVazezmark::RunBenchmark();
  RealWorldMix::RunSingleThreadMix(*this, RealWorldMix::TRenewal::FreeAndGet);
}

namespace {

class TSingleThreadAllocateAndFreeBenchmarkClass final
    : public TBenchmarkClassOf<TSingleThreadAllocateAndFreeBenchmark> {
 public:
  std::string GetBenchmarkName() const override { return "Single-threaded allocate, use and free"; }
  std::string GetBenchmarkDescription() const override {
    return std::string("A single-threaded benchmark that allocates and frees memory blocks. ") +
           RealWorldMix::MixDescriptionTail;
  }
  double GetSpeedWeight() const override { return 0.6; }
  TBenchmarkCategory GetCategory() const override { return bmSingleThreadAllocAndFree; }
};

}  // namespace

const TBenchmarkClass& TSingleThreadAllocateAndFreeBenchmark::Class() {
  static const TSingleThreadAllocateAndFreeBenchmarkClass descriptor;
  return descriptor;
}
