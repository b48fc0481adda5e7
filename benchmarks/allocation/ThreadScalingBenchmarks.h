// Thread scaling: three works of the catalogue, each at 1, 2, 4, 8, 16 and 32 threads
// with the total work held constant and split over the threads, so that a manager's
// calls per second show how it scales. None is a default benchmark.
#pragma once
#include <cstdint>
#include <optional>
#include <vector>

#include "benchmarks/allocation/BatchHandOffBenchmarkUnit.h"
#include "benchmarks/allocation/CrossThreadFreeBenchmarkUnit.h"
#include "benchmarks/allocation/CrossThreadWorkers.h"
#include "benchmarks/allocation/RealWorldMix.h"
#include "framework/BenchmarkClassUnit.h"

namespace ThreadScalingBenchmarks {

enum class TScaledWork { HandOff, Rotation, AllocAndFree };

constexpr int ScalingThreadCounts[] = {1, 2, 4, 8, 16, 32};

// "Batch hand-off, any to any": 16,000,000 blocks of 64 bytes in batches of 4,096,
// made by half of the threads and freed by the other half; one thread alone frees
// each batch it pushed.
constexpr NativeInt ScaledHandOffBlocks = 16000000;
BatchHandOffBenchmarkUnit::THandOffPlan ScaledHandOffPlan(int threads);

// "Rotating ownership": 100 rounds of about 14,336 blocks made by all threads
// together, in equal shares for each other thread (the nearest whole share).
constexpr NativeInt ScaledRotationBlocksPerRound = 14336;
CrossThreadFreeBenchmarkUnit::TRotationPlan ScaledRotationPlan(int threads);

// "Multi-threaded allocate, use and free": 100 passes over tables of 75,000 entries in
// all, split over the threads (the first ones take one entry more when it does not
// divide), each thread with a table on its own stack; at one thread this is the work
// of "Single-threaded allocate, use and free", on a worker thread.
constexpr NativeInt ScaledMixEntries = RealWorldMix::SingleThreadTableSize;
constexpr int ScaledMixPasses = RealWorldMix::SingleThreadPasses;
NativeInt ScaledMixEntriesOf(int threads, int index);
void RunScaledMix(TQuillbarDEVazezmark& benchmark, int threads);

// Calls to the memory manager that a work makes at a thread count (allocations and
// frees, not counting thread starts).
std::int64_t ScaledOperations(TScaledWork work, int threads);

// The 18 classes in registry order: each work at every thread count.
std::vector<const TBenchmarkClass*> ThreadScalingClasses();

}  // namespace ThreadScalingBenchmarks

// One work at one thread count; the memory of the hand-off's batches and of the
// rotation's shares is mapped before the timed span and left out of the figures.
class TThreadScalingRun : public TQuillbarDEVazezmark {
 public:
  TThreadScalingRun(const TBenchmarkClass& benchmarkClass, ThreadScalingBenchmarks::TScaledWork work, int threads);
  std::int32_t GetUsageBaseline() override;
  void RunBenchmark() override;

 private:
  const ThreadScalingBenchmarks::TScaledWork work_;
  const int threads_;
  std::optional<CrossThreadWorkers::TWorkspace> workspace_;
};

template <ThreadScalingBenchmarks::TScaledWork Work, int Threads>
class TThreadScaling : public TThreadScalingRun {
 public:
  explicit TThreadScaling(const TBenchmarkClass& benchmarkClass) : TThreadScalingRun(benchmarkClass, Work, Threads) {}
  static const TBenchmarkClass& Class();
};
