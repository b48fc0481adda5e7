#include "benchmarks/access/BenchmarkWorkers.h"

#include <exception>

namespace BenchmarkWorkers {

void RunWorkers(TQuillbarDEVazezmark& benchmark, TBenchmarkThread* (*newWorker)(),
                const TThreadPriority* priorities, int count) {
  TBenchmarkThread* workers[MaxWorkers] = {};
  std::exception_ptr failure;
  try {
    for (int i = 0; i < count; ++i) {
      workers[i] = newWorker();
      workers[i]->FreeOnTerminate = false;
      workers[i]->SetPriority(priorities[i]);
      workers[i]->Benchmark = &benchmark;
    }
    for (int i = 0; i < count; ++i) workers[i]->Resume();
    for (int i = 0; i < count; ++i) workers[i]->WaitFor();
  } catch (...) {
    failure = std::current_exception();
  }
  for (int i = 0; i < count; ++i) {
    if (workers[i] == nullptr) continue;
    // Without an earlier failure every worker has been waited for, so its error is settled.
    if (!failure) failure = workers[i]->FatalException();
    delete workers[i];  // waits for a body that still runs
  }
  if (failure) std::rethrow_exception(failure);
}

}  // namespace BenchmarkWorkers
