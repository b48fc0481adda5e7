/*
 * Lets worker threads swap blocks in and out of one shared slot table, so that a block is often
 * freed by a thread that did not allocate it. RunPool builds the shared state on its stack and
 * starts the workers; they fill the table, meet at a barrier, run their rounds with a barrier
 * after each, and empty the table. A slot is handed over by atomic exchange, without a lock. The
 * stop flag makes workers leave at a barrier when the run fails.
 */
#include "benchmarks/allocation/ServerPoolBenchmarkUnit.h"

#include <atomic>
#include <string>

#include "benchmarks/allocation/PolledWorkers.h"
#include "framework/Random.h"

namespace ServerPoolBenchmarkUnit {

using namespace CrossThreadWorkers;

namespace {

// A slot is null while a worker holds it; its size is written before its block is
// published and read after the block is taken.
struct TSlot {
  std::atomic<std::uint8_t*> Block;
  NativeInt Size;
};

struct TPoolShared {
  const TPoolPlan& Plan;
  TSlot* Slots;
  TStopFlag Stop{false};
  TRoundBarrier Barrier;
};

class TPoolWorker final : public TStoppingWorker {
 public:
  TPoolWorker(TPoolShared& shared, int index) : TStoppingWorker(shared.Stop), shared_(shared), index_(index) {}

 protected:
  void Work() override {
    const TPoolPlan& plan = shared_.Plan;
    std::uint32_t seed = static_cast<std::uint32_t>(index_);
    NativeInt position = 0;
    // Each slot has exactly one filler: with 8 threads, worker 3 fills slots 3, 11, 19 and so on
    // up to 99,995.
    for (NativeInt s = index_; s < plan.Slots; s += plan.Threads) Put(shared_.Slots[s], position++, seed);
    // No slot may be taken before the whole table is filled, because Put writes into a slot
    // without checking that it is empty.
    if (!shared_.Barrier.Arrive(shared_.Stop)) return;
    for (int round = 0; round < plan.Rounds; ++round) {
      for (NativeInt k = 0; k < plan.OperationsPerRound; ++k) {
        TSlot* slot;
        std::uint8_t* block;
        do {
          slot = &shared_.Slots[RandomFrom(seed, static_cast<std::int32_t>(plan.Slots))];
          // The exchange gives the block to one worker only, and its acquire pairs with the
          // release store in Put, which makes Size and the block's bytes visible here. A worker
          // holds one block at most, so with at least as many slots as threads some slot is still
          // filled while this one searches.
          block = slot->Block.exchange(nullptr, std::memory_order_acquire);
        } while (block == nullptr);
        // Size is read before Put overwrites it. Until Put publishes a new block the slot stays
        // null, so other workers pass it over and leave Size alone.
        Release(block, slot->Size);
        Put(*slot, position++, seed);
      }
      // After the last round this barrier also ensures that nobody is still swapping blocks when
      // the final frees begin.
      if (!shared_.Barrier.Arrive(shared_.Stop)) return;
    }
    for (NativeInt s = index_; s < plan.Slots; s += plan.Threads)
      Release(shared_.Slots[s].Block.exchange(nullptr, std::memory_order_acquire), shared_.Slots[s].Size);
  }

 private:
  // Allocates a block of a random size into an empty slot and publishes it.
  static void Put(TSlot& slot, NativeInt position, std::uint32_t& seed) {
    // The range is 1000 - 16 + 1 = 985, so draws of 0 to 984 give sizes of 16 to 1,000 bytes, both
    // ends included.
    const NativeInt size = PoolMinSize + RandomFrom(seed, PoolMaxSize - PoolMinSize + 1);
    auto* block = static_cast<std::uint8_t*>(GetMem(size));
    WriteEnds(block, size, position);
    slot.Size = size;
    slot.Block.store(block, std::memory_order_release);
  }
  // Reads and frees a block taken from its slot; a refused free counts as given back.
  static void Release(std::uint8_t* block, NativeInt size) {
    ReadEnds(block, size);
    FreeMem(block);
  }

  TPoolShared& shared_;
  const int index_;
};

}  // namespace

std::size_t PoolWorkspaceBytes(const TPoolPlan& plan) {
  return sizeof(TSlot) * static_cast<std::size_t>(plan.Slots);
}

void RunPool(TQuillbarDEVazezmark& benchmark, const TPoolPlan& plan, void* workspace) {
  TPoolShared shared{plan, static_cast<TSlot*>(workspace), {false}, TRoundBarrier(plan.Threads)};
  // After a failure, the blocks the table still holds go back.
  struct TReleaseHeld {
    // Declared after shared, so it is destroyed first, and by then RunPolledWorkers has destroyed
    // the workers. After a complete run the slots are null and it frees nothing.
    const TPoolShared& Shared;
    ~TReleaseHeld() {
      for (NativeInt s = 0; s < Shared.Plan.Slots; ++s)
        if (std::uint8_t* block = Shared.Slots[s].Block.exchange(nullptr)) SysFreeMemUnchecked(block);
    }
  } releaseHeld{shared};
  PolledWorkers::RunPolledWorkers<TStoppingWorker>(
      benchmark, plan.Threads, [&](int i) { return NewThread<TPoolWorker>(shared, i); }, HasEnded,
      [&] { shared.Stop.store(true, std::memory_order_relaxed); });
}

}  // namespace ServerPoolBenchmarkUnit

using namespace ServerPoolBenchmarkUnit;

TServerPoolBenchmark::TServerPoolBenchmark(const TBenchmarkClass& benchmarkClass)
    : TQuillbarDEVazezmark(benchmarkClass), workspace_(PoolWorkspaceBytes(PoolPlan)) {}

// The slot table is the benchmark's own memory outside the manager, so its size is added to the
// baseline.
std::int32_t TServerPoolBenchmark::GetUsageBaseline() {
  return TQuillbarDEVazezmark::GetUsageBaseline() + workspace_.SizeKB();
}

void TServerPoolBenchmark::RunBenchmark() {
  TQuillbarDEVazezmark::RunBenchmark();
  RunPool(*this, PoolPlan, workspace_.As<void>());
}

QUILLBAR_BENCHMARK_ANSWERS(
    TServerPoolBenchmark, .Name = "Server pool", .Category = bmMultiThreadCrossThreadFree, .SpeedWeight = 0.6,
    .Default = false,
    .Description =
        "A multi-threaded benchmark of a server's shared pool of blocks: a table of 100,000 slots, filled "
        "by 8 worker threads; in each of 10 rounds each worker 100,000 times picks a random slot, reads and "
        "frees the block there, whichever thread allocated it, and allocates a new one of 16 to 1,000 bytes "
        "into it, writing its first and last byte. A block's owner is whoever touched its slot last. Not a "
        "default benchmark: it counts in the scores only when it is checked and run.");
