// The worker threads of the sort and MemFree benchmarks: a thread that knows the
// benchmark that created it, and the run that creates, starts, waits for and frees
// the workers of one benchmark.
#pragma once
#include <cstddef>

#include "framework/BenchmarkClassUnit.h"
#include "platform/Thread.h"

namespace BenchmarkWorkers {

// Created suspended; its body reaches its benchmark through Benchmark.
class TBenchmarkThread : public TThread {
 public:
  TBenchmarkThread() : TThread(true) {}
  TQuillbarDEVazezmark* Benchmark = nullptr;
};

// A single worker keeps the normal priority; four workers run from lower to highest.
constexpr TThreadPriority OneWorker[] = {TThreadPriority::Normal};
constexpr TThreadPriority FourWorkers[] = {TThreadPriority::Lower, TThreadPriority::Normal,
                                           TThreadPriority::Higher, TThreadPriority::Highest};
constexpr int MaxWorkers = 4;

// Creates `count` workers through newWorker, all suspended and none freeing itself,
// worker i with priorities[i] and Benchmark set; starts them in order, waits for them
// in order and frees them in order. The first error, of the set-up or of a worker's
// body in list order, is raised once every worker has been freed, so that a run
// whose work failed never passes for a result.
void RunWorkers(TQuillbarDEVazezmark& benchmark, TBenchmarkThread* (*newWorker)(),
                const TThreadPriority* priorities, int count);

template <class TWorker, std::size_t Count>
void RunWorkers(TQuillbarDEVazezmark& benchmark, const TThreadPriority (&priorities)[Count]) {
  static_assert(Count <= MaxWorkers);
  RunWorkers(benchmark, []() -> TBenchmarkThread* { return NewThread<TWorker>(); }, priorities,
             static_cast<int>(Count));
}

}  // namespace BenchmarkWorkers
