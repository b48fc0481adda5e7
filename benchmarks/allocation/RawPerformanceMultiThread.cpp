/*
 * Puts the memory manager under load from eight threads at once and brings a worker's failure back
 * to the calling thread. RunBenchmark creates the workers suspended, gives them a pointer to
 * itself, resumes them and then joins them one by one. The workers run the same ring steps as the
 * single-threaded benchmark and share the benchmark object, through which they sample the peak.
 */
#include "benchmarks/allocation/RawPerformanceMultiThread.h"

#include <exception>
#include <string>

#include "benchmarks/allocation/RawPerformanceSingleThread.h"
#include "platform/Clock.h"

namespace RawPerformanceMultiThread {

void TRawPerformanceThread::Execute() {
  for (int pass = 0; pass < Passes; ++pass) {
    // Declared inside the loop, so its strings are released before the next pass starts, while the
    // sample below still counts them.
    RawPerformance::TRing<RawPerformance::WorkerRing.Last + 1> ring;
    RawPerformance::RunRingSteps(ring.Slots, RawPerformance::WorkerRing, StepsPerPass, *Benchmark);
    Benchmark->UpdatePeakUsage();
  }
}

}  // namespace RawPerformanceMultiThread

void TRawPerformanceMultiThread::RunBenchmark() {
  using RawPerformanceMultiThread::TRawPerformanceThread;
  TQuillbarDEVazezmark::RunBenchmark();
  TRawPerformanceThread* workers[WorkerCount] = {};
  std::exception_ptr failure;
  try {
    for (auto*& worker : workers) {
      worker = NewThread<TRawPerformanceThread>();
      worker->Benchmark = this;
    }
    Sleep(0);
    TRaisedThreadPriority raised;
    for (auto* worker : workers) worker->Resume();
  } catch (...) {
    failure = std::current_exception();
  }
  for (auto* worker : workers) {
    if (worker == nullptr) continue;
    try {
      // When a creation fails, the workers made before it were not resumed, so there is no run to
      // wait for.
      if (worker->Started()) worker->WaitFor();
    } catch (...) {
      if (!failure) failure = std::current_exception();
    }
    if (!failure) failure = worker->FatalException();
    delete worker;  // waits for its thread also when the wait above failed
  }
  if (failure) std::rethrow_exception(failure);
}

QUILLBAR_BENCHMARK_ANSWERS(
    TRawPerformanceMultiThread, .Name = "Raw Performance 8 threads", .Category = bmMultiThreadAllocAndFree,
    .Description =
        "A benchmark to measure raw performance and fragmentation resistance. Allocates large number of small "
        "strings (< 1 kB) and small number of larger (< 32 kB) to very large (< 256 kB) strings. 8-thread version.");
