// Blocks freed by a thread other than the one that allocated them: a producer/consumer
// pipeline of small blocks, rotating ownership in a pool of workers, and a pipeline of
// large blocks. None of the three is a default benchmark.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "framework/BenchmarkClassUnit.h"
#include "platform/MemoryManager.h"

QUILLBAR_BENCHMARK(TProducerConsumerBenchmark);
QUILLBAR_BENCHMARK(TRotatingOwnershipBenchmark);
QUILLBAR_BENCHMARK(TRemoteLargeFreeBenchmark);

namespace CrossThreadFreeBenchmarkUnit {

// ---- the pipelines: producers hand blocks to consumers ----

constexpr int ThreadPairs = 4;
constexpr NativeInt MaxQueueCapacity = 256;

constexpr NativeInt SmallBlocksPerProducer = 1000000;
constexpr NativeInt SmallQueueCapacity = 256;

constexpr NativeInt LargeBlocksPerProducer = 5000;
// Few large blocks in flight: at most 4 x 16 MB queued.
constexpr NativeInt LargeQueueCapacity = 16;
constexpr NativeInt LargeMinSize = 64 * 1024;
constexpr NativeInt LargeMaxSize = 1024 * 1024;
// A large block is written and read once every 4 KB.
constexpr NativeInt LargeStride = 4096;

static_assert(SmallQueueCapacity <= MaxQueueCapacity && LargeQueueCapacity <= MaxQueueCapacity);

enum class TBlockKind { MixedSmall, Large };

struct TPipelinePlan {
  TBlockKind Kind;
  NativeInt BlocksPerProducer;
  NativeInt QueueCapacity;  // 1 .. MaxQueueCapacity
};

// Size of a large block: 64 KB .. 1 MB, one draw from the seed.
NativeInt LargeBlockSize(std::uint32_t& seed);

// ThreadPairs producers, each allocating its blocks (mixed sizes by position, or
// large ones), writing them and pushing them into its own bounded queue; beside each
// a consumer that pops them in order, reads them and frees them. The queues live on
// this thread's stack and never call the memory manager. Producer p draws its sizes
// from its own copy of the generator, seeded with p: workers contending for the
// shared seed would be measured instead of the manager, and the sizes are the same in
// every run. The peak is sampled every 10 ms while the workers run.
void RunPipeline(TQuillbarDEVazezmark& benchmark, const TPipelinePlan& plan);

// ---- rotating ownership ----

constexpr int RotationThreads = 8;
constexpr int RotationRounds = 100;
constexpr NativeInt MaxBlocksPerShare = 256;

struct TRotationPlan {
  int Rounds;
  NativeInt BlocksPerShare;  // 1 or more
  int Threads = RotationThreads;  // 1 or more
};

// The memory of a plan's shares.
std::size_t RotationCellsBytes(const TRotationPlan& plan);

// Threads workers in rounds, all starting a round together: in each round a worker
// reads and frees the shares that each other worker allocated for it in the round
// before, then allocates and writes one share of mixed-size blocks for each other
// worker (positions counted from 0 each round, sizes from the worker's own copy of the
// generator, seeded with its index); a worker alone does the same with one share for
// itself. After the last round each worker frees the shares left for it. The shares
// live in `cells` (RotationCellsBytes of zeroed memory). The peak is sampled every
// 10 ms while the workers run.
void RunRotation(TQuillbarDEVazezmark& benchmark, const TRotationPlan& plan, void* cells);
// The same with the cells on this thread's stack, for at most RotationThreads workers
// and MaxBlocksPerShare blocks a share.
void RunRotation(TQuillbarDEVazezmark& benchmark, const TRotationPlan& plan);

}  // namespace CrossThreadFreeBenchmarkUnit
