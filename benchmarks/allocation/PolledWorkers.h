// The poll of the multi-threaded benchmarks: worker threads started together by the
// benchmark thread, which samples the peak every 10 ms while they run and turns the
// first worker's error into the run's error.
#pragma once
#include <cstdint>
#include <exception>

#include "framework/BenchmarkClassUnit.h"
#include "framework/DynamicArray.h"
#include "platform/Thread.h"

namespace PolledWorkers {

constexpr std::uint32_t PollIntervalMs = 10;

// Creates count suspended workers through newWorker(i), resumes them in list order
// with the calling thread's priority raised, then samples the peak and waits up to
// 10 ms until hasEnded(worker) holds for all of them (so once more after the last has
// ended; the wait ends as soon as the last worker's thread does), then destroys them
// in list order. A worker whose body failed must count as
// ended; its error (the first in list order) becomes the run's error once every worker
// has been destroyed. When a creation, a start or the poll itself fails, stop() runs
// before the workers are destroyed, so that started workers that wait for others can
// end; that failure is the run's error then.
template <class TWorker, class TNewWorker, class THasEnded, class TStop>
void RunPolledWorkers(TQuillbarDEVazezmark& benchmark, int count, TNewWorker newWorker, THasEnded hasEnded,
                      TStop stop) {
  TDynArray<TWorker*> workers;
  workers.SetLength(count);
  std::exception_ptr failure;
  try {
    for (int i = 0; i < count; ++i) workers[i] = newWorker(i);
    {
      TRaisedThreadPriority raised;
      for (int i = 0; i < count; ++i) workers[i]->Resume();
    }
    const auto allEnded = [&] {
      for (int i = 0; i < count; ++i)
        if (!hasEnded(*workers[i])) return false;
      return true;
    };
    using TAllEnded = decltype(allEnded);
    bool allDone;
    do {
      allDone = allEnded();
      benchmark.UpdatePeakUsage();
      if (!allDone)
        WaitForThreadEnds(
            PollIntervalMs, [](const void* ended) { return (*static_cast<const TAllEnded*>(ended))(); }, &allEnded);
    } while (!allDone);
  } catch (...) {
    failure = std::current_exception();
    stop();
  }
  for (int i = 0; i < count; ++i) {
    TWorker* worker = workers[i];
    if (worker == nullptr) continue;
    // Without an earlier failure the poll has seen this worker end, so its error is settled.
    if (!failure) failure = worker->FatalException();
    delete worker;  // waits until its thread has ended
  }
  workers.Clear();
  if (failure) std::rethrow_exception(failure);
}

}  // namespace PolledWorkers
