/*
 * Runs the real-world mix on worker threads that renew blocks by reallocating them. RunBenchmark
 * resets the random numbers first and then passes NewWorker to RunMixWorkers as the factory for
 * its threads.
 */
#include "benchmarks/allocation/MultiThreadedReallocate.h"

#include <string>

#include "benchmarks/allocation/RealWorldMix.h"

namespace MultiThreadedReallocate {

constexpr int WorkerPasses = 250;

class TCreateAndFreeThread final : public RealWorldMix::TMixWorkerThread {
 protected:
  // The renewal mode and the 250 passes, against 500, are what set this worker apart from the
  // free-and-get one.
  void Execute() override { RunTableThenReport(WorkerPasses, RealWorldMix::TRenewal::Reallocate); }
};

RealWorldMix::TMixWorkerThread* NewWorker() { return NewThread<TCreateAndFreeThread>(); }

}  // namespace MultiThreadedReallocate

void TMultiThreadReallocateBenchmark::RunBenchmark() {
  TQuillbarDEVazezmark::RunBenchmark();
  ResetRandom();
  RealWorldMix::RunMixWorkers(*this, &MultiThreadedReallocate::NewWorker);
}

QUILLBAR_BENCHMARK_ANSWERS(
    TMultiThreadReallocateBenchmark, .Name = "Multi-threaded reallocate and use", .Category = bmMultiThreadRealloc,
    .SpeedWeight = 0.6,
    .Description = std::string("A multi-threaded benchmark that allocates and reallocates memory blocks. ") +
                   RealWorldMix::MixDescriptionTail);
