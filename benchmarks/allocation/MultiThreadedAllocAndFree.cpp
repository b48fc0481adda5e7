/*
 * Runs ten workers that each keep a private table of blocks and renew its entries by freeing and
 * getting anew. RunBenchmark hands NewWorker to RunMixWorkers, which creates, starts, polls and
 * destroys the threads. Each thread's Execute does the table work and then reports it done.
 */
#include "benchmarks/allocation/MultiThreadedAllocAndFree.h"

#include <string>

#include "benchmarks/allocation/RealWorldMix.h"

namespace MultiThreadedAllocAndFree {

// With the initial fill, an entry gets 1 + 500 = 501 GetMem calls in a worker that meets no error.
constexpr int WorkerPasses = 500;

class TCreateAndFreeThread final : public RealWorldMix::TMixWorkerThread {
 protected:
  // An error leaves here before the done flag is set; the poll then goes by the end of the thread.
  void Execute() override { RunTableThenReport(WorkerPasses, RealWorldMix::TRenewal::FreeAndGet); }
};

RealWorldMix::TMixWorkerThread* NewWorker() { return NewThread<TCreateAndFreeThread>(); }

}  // namespace MultiThreadedAllocAndFree

void TMultiThreadAllocateAndFreeBenchmark::RunBenchmark() {
  TQuillbarDEVazezmark::RunBenchmark();
  ResetRandom();
  RealWorldMix::RunMixWorkers(*this, &MultiThreadedAllocAndFree::NewWorker);
}

namespace {

class TMultiThreadAllocateAndFreeBenchmarkClass final
    : public TBenchmarkClassOf<TMultiThreadAllocateAndFreeBenchmark> {
 public:
  std::string GetBenchmarkName() const override { return "Multi-threaded allocate, use and free"; }
  std::string GetBenchmarkDescription() const override {
    return std::string("A multi-threaded benchmark that allocates and frees memory blocks. ") +
           RealWorldMix::MixDescriptionTail;
  }
  double GetSpeedWeight() const override { return 0.6; }
  TBenchmarkCategory GetCategory() const override { return bmMultiThreadAllocAndFree; }
};

}  // namespace

const TBenchmarkClass& TMultiThreadAllocateAndFreeBenchmark::Class() {
  static const TMultiThreadAllocateAndFreeBenchmarkClass descriptor;
  return descriptor;
}
