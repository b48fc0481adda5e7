// A benchmark's set of worker threads run to their end: created suspended, started
// together, each waited for and destroyed in list order, the first error (a failed
// creation, then the workers' in list order) raised once all are gone. No worker
// outlives the call; nothing is allocated beyond the workers themselves.
#pragma once
#include <atomic>
#include <exception>

#include "platform/Thread.h"

// newWorker(i) gives worker i, created suspended; threads holds count null places.
// stop, when given, is set as soon as a creation fails, so that the workers already
// made can end early.
template <class TNewWorker>
void RunWorkersToTheirEnd(TThread** threads, int count, TNewWorker newWorker, std::atomic<bool>* stop = nullptr) {
  std::exception_ptr failure;
  try {
    for (int t = 0; t < count; ++t) threads[t] = newWorker(t);
    for (int t = 0; t < count; ++t) threads[t]->Resume();
  } catch (...) {
    if (stop != nullptr) stop->store(true, std::memory_order_relaxed);
    failure = std::current_exception();
  }
  for (int t = 0; t < count; ++t) {
    if (threads[t] == nullptr) continue;
    if (threads[t]->Started()) threads[t]->WaitFor();
    if (!failure) failure = threads[t]->FatalException();
    delete threads[t];
    threads[t] = nullptr;
  }
  if (failure) std::rethrow_exception(failure);
}
