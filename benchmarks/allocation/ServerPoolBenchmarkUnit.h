// A server's shared pool: worker threads replace blocks at random slots of one shared
// table, so that a block's owner is whoever touched its slot last. Not a default
// benchmark.
#pragma once
#include <cstddef>
#include <cstdint>

#include "benchmarks/allocation/CrossThreadWorkers.h"
#include "framework/BenchmarkClassUnit.h"

namespace ServerPoolBenchmarkUnit {

constexpr int PoolThreads = 8;
constexpr NativeInt PoolSlots = 100000;
constexpr int PoolRounds = 10;
constexpr NativeInt PoolOperationsPerRound = 100000;
constexpr NativeInt PoolMinSize = 16;
constexpr NativeInt PoolMaxSize = 1000;

struct TPoolPlan {
  int Threads;  // 1 or more
  NativeInt Slots;  // at least Threads
  int Rounds;
  NativeInt OperationsPerRound;  // per thread
};

constexpr TPoolPlan PoolPlan{PoolThreads, PoolSlots, PoolRounds, PoolOperationsPerRound};

// The memory of the shared table, outside the manager.
std::size_t PoolWorkspaceBytes(const TPoolPlan& plan);

// Each worker first fills the slots of its index modulo Threads; then, in Rounds
// rounds that all workers start together, makes OperationsPerRound operations: it
// picks a random slot, takes the block there (a slot that another worker holds at
// that moment is passed over and another one picked), reads its first and last byte,
// frees it and allocates one of 16 to 1,000 bytes into the slot, writing its first
// and last byte; sizes and slots come from the worker's own copy of the generator,
// seeded with its index. At the end each worker frees the blocks in the slots it
// filled. The table lives in `workspace` (PoolWorkspaceBytes of zeroed memory). The
// peak is sampled every 10 ms while the workers run; a worker's failure ends the run
// with its error, every block given back.
void RunPool(TQuillbarDEVazezmark& benchmark, const TPoolPlan& plan, void* workspace);

}  // namespace ServerPoolBenchmarkUnit

class TServerPoolBenchmark : public TQuillbarDEVazezmark {
 public:
  explicit TServerPoolBenchmark(const TBenchmarkClass& benchmarkClass);
  std::int32_t GetUsageBaseline() override;
  void RunBenchmark() override;
  static const TBenchmarkClass& Class();

 private:
  CrossThreadWorkers::TWorkspace workspace_;
};
