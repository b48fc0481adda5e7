/*
 * Runs ten workers that each fill a private table of blocks and then resize the entries pass after
 * pass, so a block's old content is part of the work. RunBenchmark supplies the worker factory,
 * and RunMixWorkers controls the threads from creation to destruction.
 */
#include "benchmarks/allocation/MultiThreadedReallocate.h"

#include <string>

#include "benchmarks/allocation/RealWorldMix.h"

namespace MultiThreadedReallocate {

// An entry sees one GetMem, 250 ReallocMem calls and one FreeMem in a worker that meets no error.
constexpr int WorkerPasses = 250;

class TCreateAndFreeThread final : public RealWorldMix::TMixWorkerThread {
 protected:
  void Execute() override { RunTableThenReport(WorkerPasses, RealWorldMix::TRenewal::Reallocate); }
};

// Ownership passes to RunPolledWorkers, which resumes the worker and later deletes it through the
// base class pointer.
RealWorldMix::TMixWorkerThread* NewWorker() { return NewThread<TCreateAndFreeThread>(); }

}  // namespace MultiThreadedReallocate

void TMultiThreadReallocateBenchmark::RunBenchmark() {
  TQuillbarDEVazezmark::RunBenchmark();
  ResetRandom();
  RealWorldMix::RunMixWorkers(*this, &MultiThreadedReallocate::NewWorker);
}

namespace {

class TMultiThreadReallocateBenchmarkClass final : public TBenchmarkClassOf<TMultiThreadReallocateBenchmark> {
 public:
  std::string GetBenchmarkName() const override { return "Multi-threaded reallocate and use"; }
  std::string GetBenchmarkDescription() const override {
    return std::string("A multi-threaded benchmark that allocates and reallocates memory blocks. ") +
           RealWorldMix::MixDescriptionTail;
  }
  double GetSpeedWeight() const override { return 0.6; }
  TBenchmarkCategory GetCategory() const override { return bmMultiThreadRealloc; }
};

}  // namespace

const TBenchmarkClass& TMultiThreadReallocateBenchmark::Class() {
  static const TMultiThreadReallocateBenchmarkClass descriptor;
  return descriptor;
}
