/*
 * Runs the real-world mix on worker threads that renew blocks by freeing and getting anew.
 * RunBenchmark passes NewWorker to RunMixWorkers as the factory for its threads.
 */
#include "benchmarks/allocation/MultiThreadedAllocAndFree.h"

#include <string>

#include "benchmarks/allocation/RealWorldMix.h"

namespace MultiThreadedAllocAndFree {

constexpr int WorkerPasses = 500;

// The reallocating benchmark has a class of the same name; only the enclosing named namespaces
// keep the two definitions apart.
class TCreateAndFreeThread final : public RealWorldMix::TMixWorkerThread {
 protected:
  void Execute() override { RunTableThenReport(WorkerPasses, RealWorldMix::TRenewal::FreeAndGet); }
};

RealWorldMix::TMixWorkerThread* NewWorker() { return NewThread<TCreateAndFreeThread>(); }

}  // namespace MultiThreadedAllocAndFree

void TMultiThreadAllocateAndFreeBenchmark::RunBenchmark() {
  TQuillbarDEVazezmark::RunBenchmark();
  // Comes before any worker exists.
  ResetRandom();
  RealWorldMix::RunMixWorkers(*this, &MultiThreadedAllocAndFree::NewWorker);
}

QUILLBAR_BENCHMARK_ANSWERS(
    TMultiThreadAllocateAndFreeBenchmark, .Name = "Multi-threaded allocate, use and free",
    .Category = bmMultiThreadAllocAndFree, .SpeedWeight = 0.6,
    .Description = std::string("A multi-threaded benchmark that allocates and frees memory blocks. ") +
                   RealWorldMix::MixDescriptionTail);
