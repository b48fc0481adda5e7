// Blocks handed over in batches through one shared queue behind a lock, so that any
// consumer frees blocks of any producer and a thread's cache receives thousands of
// remote blocks at once: 64-byte blocks, and the real-world mix's sizes. Neither is a
// default benchmark.
#pragma once
#include <cstddef>
#include <cstdint>

#include "benchmarks/allocation/CrossThreadWorkers.h"
#include "framework/BenchmarkClassUnit.h"

namespace BatchHandOffBenchmarkUnit {

enum class THandOffSizes { Fixed64, Mixed };

constexpr int HandOffProducers = 8;
constexpr NativeInt HandOffBlocksPerProducer = 2000000;
constexpr NativeInt HandOffBatchSize = 4096;
// Batches a producer may have filled or in the queue before a consumer gives one back.
constexpr int HandOffBatchesPerProducer = 4;

struct THandOffPlan {
  THandOffSizes Sizes;
  int Producers;  // 1 or more
  // As many as producers; 0: each producer frees a batch from the queue after every
  // batch it pushes (with one producer, a single thread doing the whole work).
  int Consumers;
  NativeInt BlocksPerProducer;
  NativeInt BatchSize;  // 1 or more
  int BatchesPerProducer;  // 1 or more
};

// The plan of the two benchmarks: 8 producers, 8 consumers, 2,000,000 blocks each.
constexpr THandOffPlan HandOffPlan(THandOffSizes sizes) {
  return {sizes, HandOffProducers, HandOffProducers, HandOffBlocksPerProducer, HandOffBatchSize,
          HandOffBatchesPerProducer};
}

// The memory of the queue's batches (their block lists), outside the manager.
std::size_t HandOffWorkspaceBytes(const THandOffPlan& plan);

// Producers allocate their blocks (64 bytes, or mixed sizes by position from their
// own copy of the generator seeded with their index), write their first and last
// byte, fill batches of BatchSize blocks (the last one may be shorter) and push each
// onto one shared queue, guarded by a lock; consumers pop batches in queue order,
// read every block and free it, and give the batch back for a producer to refill.
// The batches live in `workspace` (HandOffWorkspaceBytes of zeroed memory), so the
// queue calls no memory manager. The peak is sampled every 10 ms while the workers
// run; a worker's failure ends the run with its error, every block given back.
void RunHandOff(TQuillbarDEVazezmark& benchmark, const THandOffPlan& plan, void* workspace);

}  // namespace BatchHandOffBenchmarkUnit

// A benchmark that runs one hand-off plan, with the queue's batches mapped before
// its timed span and left out of its figures.
class TBatchHandOffRun : public TQuillbarDEVazezmark {
 public:
  TBatchHandOffRun(const TBenchmarkClass& benchmarkClass, const BatchHandOffBenchmarkUnit::THandOffPlan& plan);
  std::int32_t GetUsageBaseline() override;
  void RunBenchmark() override;

 private:
  const BatchHandOffBenchmarkUnit::THandOffPlan plan_;
  CrossThreadWorkers::TWorkspace workspace_;
};

class TBatchHandOffBenchmark : public TBatchHandOffRun {
 public:
  explicit TBatchHandOffBenchmark(const TBenchmarkClass& benchmarkClass);
  static const TBenchmarkClass& Class();
};

class TBatchHandOffMixBenchmark : public TBatchHandOffRun {
 public:
  explicit TBatchHandOffMixBenchmark(const TBenchmarkClass& benchmarkClass);
  static const TBenchmarkClass& Class();
};
