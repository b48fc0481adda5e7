/*
 * Passes allocated blocks between threads in batches, so that a block may be freed by a thread
 * other than its maker. A producer takes an empty batch, fills it with blocks and pushes it; a
 * consumer, or a producer when the plan has no consumers, pops the oldest full batch, frees its
 * blocks and gives the batch back. The batches lie in a workspace allotted with the benchmark
 * instance and circulate for the whole run. An error raises a shared stop flag that ends the
 * waits, and the blocks still held are then released.
 */
#include "benchmarks/allocation/BatchHandOffBenchmarkUnit.h"

#include <string>

#include "benchmarks/allocation/PolledWorkers.h"
#include "benchmarks/allocation/RealWorldMix.h"
#include "framework/Random.h"
#include "platform/Lock.h"

namespace BatchHandOffBenchmarkUnit {

using namespace CrossThreadWorkers;

namespace {

// ---- the batches and the shared queue ----

struct TQueuedBlock {
  std::uint8_t* Block;
  NativeInt Size;
};

// A batch's header, followed in the workspace by its BatchSize entries. Blocks
// [Freed, Count) are still held by the batch.
struct alignas(64) TBatch {
  TBatch* Next;
  NativeInt Count;
  // Counts up from 0 as blocks are freed; equal to Count when nothing is held.
  NativeInt Freed;
  TQueuedBlock* Blocks() { return reinterpret_cast<TQueuedBlock*>(this + 1); }
};

// Rounds up to the batch alignment so that the next header is aligned too: a 64-byte header with
// five 16-byte entries takes 144 bytes, rounded to 192.
std::size_t BatchStride(const THandOffPlan& plan) {
  const std::size_t bytes = sizeof(TBatch) + sizeof(TQueuedBlock) * static_cast<std::size_t>(plan.BatchSize);
  return (bytes + alignof(TBatch) - 1) / alignof(TBatch) * alignof(TBatch);
}

int BatchCount(const THandOffPlan& plan) { return plan.Producers * plan.BatchesPerProducer; }

// Empty batches on a stack, full ones in a queue, both behind one lock; a side that
// finds nothing waits outside the lock.
class TBatchQueue {
 public:
  // Writes just the links: Count and Freed are used as found, so the workspace must arrive zeroed
  // and aligned for TBatch.
  TBatchQueue(const THandOffPlan& plan, void* workspace) : producersLeft_(plan.Producers) {
    auto* bytes = static_cast<std::uint8_t*>(workspace);
    for (int i = 0; i < BatchCount(plan); ++i) {
      auto* batch = reinterpret_cast<TBatch*>(bytes + i * BatchStride(plan));
      batch->Next = empty_;
      empty_ = batch;
    }
  }

  // An empty batch, or null when stop was raised first.
  TBatch* TakeEmpty(const TStopFlag& stop) {
    return WaitFor(stop, [this] {
      TBatch* batch = empty_;
      if (batch != nullptr) empty_ = batch->Next;
      return batch;
    });
  }

  void PushFull(TBatch* batch) {
    TLockGuard guard(lock_);
    // Clears the link left over from the empty stack; as the tail, this batch must end the queue.
    batch->Next = nullptr;
    (tail_ != nullptr ? tail_->Next : head_) = batch;
    tail_ = batch;
  }

  // The oldest full batch; null once every producer is done and the queue is empty,
  // or when stop was raised first.
  TBatch* PopFull(const TStopFlag& stop) {
    bool drained = false;
    TBatch* batch = WaitFor(stop, [this, &drained] {
      TBatch* first = head_;
      if (first != nullptr) {
        head_ = first->Next;
        // Otherwise the next push would link to a batch that has left the queue, and head_ would
        // stay null.
        if (head_ == nullptr) tail_ = nullptr;
      }
      // Read under the same lock as the failed pop. A producer counts itself out after its last
      // push, so with none left no batch can still arrive.
      drained = first == nullptr && producersLeft_ == 0;
      return first;
    }, drained);
    return batch;
  }

  void GiveBack(TBatch* batch) {
    // No lock needed yet: the caller is the sole holder until the batch is on the stack.
    batch->Count = batch->Freed = 0;
    TLockGuard guard(lock_);
    batch->Next = empty_;
    empty_ = batch;
  }

  void ProducerDone() {
    TLockGuard guard(lock_);
    --producersLeft_;
  }

 private:
  // Runs take under the lock until it yields a batch, `done` turns true or stop is raised.
  template <class TTake>
  TBatch* WaitFor(const TStopFlag& stop, TTake take, const bool& done = false) {
    int spins = 0;
    for (;;) {
      TBatch* batch;
      {
        TLockGuard guard(lock_);
        batch = take();
      }
      // A batch already taken is returned even if stop is raised, since dropping it would lose it
      // from both lists.
      if (batch != nullptr || done || stop.load(std::memory_order_relaxed)) return batch;
      WaitStep(spins);
    }
  }

  TLock lock_;
  TBatch* empty_ = nullptr;
  TBatch* head_ = nullptr;
  TBatch* tail_ = nullptr;
  int producersLeft_;
};

// ---- the workers ----

struct THandOffShared {
  const THandOffPlan& Plan;
  TBatchQueue Queue;
  TStopFlag Stop{false};
};

// Reads and frees the blocks a batch still holds; a refused free counts as given back.
void FreeBatch(TBatch& batch) {
  TQueuedBlock* blocks = batch.Blocks();
  while (batch.Freed < batch.Count) {
    // Freed moves on before FreeMem, so if that throws, the release in RunHandOff does not free
    // the block again.
    const TQueuedBlock item = blocks[batch.Freed++];
    ReadEnds(item.Block, item.Size);
    FreeMem(item.Block);
  }
}

class TConsumerThread final : public TStoppingWorker {
 public:
  explicit TConsumerThread(THandOffShared& shared) : TStoppingWorker(shared.Stop), shared_(shared) {}

 protected:
  void Work() override {
    // Ends on null: queue drained with the producers done, or stop raised.
    while (TBatch* batch = shared_.Queue.PopFull(shared_.Stop)) {
      FreeBatch(*batch);
      shared_.Queue.GiveBack(batch);
    }
  }

 private:
  THandOffShared& shared_;
};

class TProducerThread final : public TStoppingWorker {
 public:
  TProducerThread(THandOffShared& shared, std::uint32_t seed)
      : TStoppingWorker(shared.Stop), shared_(shared), seed_(seed) {}

 protected:
  void Work() override {
    const THandOffPlan& plan = shared_.Plan;
    std::uint32_t seed = seed_;
    auto draw = [&seed](std::int32_t range) { return RandomFrom(seed, range); };
    NativeInt position = 0;
    while (position < plan.BlocksPerProducer) {
      TBatch* batch = shared_.Queue.TakeEmpty(shared_.Stop);
      if (batch == nullptr) return;  // the run is ending with another worker's error
      TQueuedBlock* blocks = batch->Blocks();
      // The last batch may be short: 2,000,000 blocks in batches of 4,096 fill 488 and leave 1,152
      // for one more.
      for (; batch->Count < plan.BatchSize && position < plan.BlocksPerProducer; ++position) {
        const NativeInt size =
            plan.Sizes == THandOffSizes::Fixed64 ? 64 : RealWorldMix::MixedBlockSizeFrom(position, draw);
        auto* block = static_cast<std::uint8_t*>(GetMem(size));
        // Counted after GetMem has returned and before the bytes are written, so a failed
        // allocation leaves no entry and a made block is on record.
        blocks[batch->Count++] = {block, size};
        WriteEnds(block, size, position);
      }
      shared_.Queue.PushFull(batch);
      // A producer pops once per push, so a batch is there to find, though it may be another
      // producer's.
      if (plan.Consumers == 0) ConsumeOne();
    }
    // Comes after the last push; the early return above skips it, as stop then ends the waits
    // instead.
    shared_.Queue.ProducerDone();
  }

 private:
  void ConsumeOne() {
    if (TBatch* batch = shared_.Queue.PopFull(shared_.Stop)) {
      FreeBatch(*batch);
      shared_.Queue.GiveBack(batch);
    }
  }

  THandOffShared& shared_;
  const std::uint32_t seed_;
};

}  // namespace

std::size_t HandOffWorkspaceBytes(const THandOffPlan& plan) {
  return BatchStride(plan) * static_cast<std::size_t>(BatchCount(plan));
}

void RunHandOff(TQuillbarDEVazezmark& benchmark, const THandOffPlan& plan, void* workspace) {
  THandOffShared shared{plan, TBatchQueue(plan, workspace)};
  // After a failure, wherever a batch is, the blocks it still holds go back.
  struct TReleaseHeld {
    const THandOffPlan& Plan;
    void* Workspace;
    // Finds nothing to free after a complete run, where GiveBack has set both counters to 0.
    ~TReleaseHeld() {
      auto* bytes = static_cast<std::uint8_t*>(Workspace);
      for (int i = 0; i < BatchCount(Plan); ++i) {
        auto& batch = *reinterpret_cast<TBatch*>(bytes + i * BatchStride(Plan));
        for (; batch.Freed < batch.Count; ++batch.Freed) SysFreeMemUnchecked(batch.Blocks()[batch.Freed].Block);
      }
    }
  } releaseHeld{plan, workspace};
  // With consumers, each producer is followed by one in the list.
  const int perProducer = plan.Consumers == 0 ? 1 : 2;
  PolledWorkers::RunPolledWorkers<TStoppingWorker>(
      benchmark, perProducer * plan.Producers,
      [&](int i) -> TStoppingWorker* {
        // With 8 producers and consumers, indexes 0, 2 .. 14 are producers seeded 0 .. 7 and the
        // odd ones consumers; without consumers every index is a producer.
        if (i % perProducer == 0) return NewThread<TProducerThread>(shared, std::uint32_t(i / perProducer));
        return NewThread<TConsumerThread>(shared);
      },
      HasEnded, [&] { shared.Stop.store(true, std::memory_order_relaxed); });
}

}  // namespace BatchHandOffBenchmarkUnit

using namespace BatchHandOffBenchmarkUnit;

TBatchHandOffRun::TBatchHandOffRun(const TBenchmarkClass& benchmarkClass, const THandOffPlan& plan)
    : TQuillbarDEVazezmark(benchmarkClass), plan_(plan), workspace_(HandOffWorkspaceBytes(plan)) {}

// The workspace is there from construction on, so its size belongs to the baseline and not to the
// run's usage.
std::int32_t TBatchHandOffRun::GetUsageBaseline() {
  return TQuillbarDEVazezmark::GetUsageBaseline() + workspace_.SizeKB();
}

void TBatchHandOffRun::RunBenchmark() {
  TQuillbarDEVazezmark::RunBenchmark();
  RunHandOff(*this, plan_, workspace_.As<void>());
}

TBatchHandOffBenchmark::TBatchHandOffBenchmark(const TBenchmarkClass& benchmarkClass)
    : TBatchHandOffRun(benchmarkClass, HandOffPlan(THandOffSizes::Fixed64)) {}

TBatchHandOffMixBenchmark::TBatchHandOffMixBenchmark(const TBenchmarkClass& benchmarkClass)
    : TBatchHandOffRun(benchmarkClass, HandOffPlan(THandOffSizes::Mixed)) {}

namespace {

// Ends both descriptions below, hence the leading space.
constexpr const char* HandOffTail =
    " and pushes each batch onto one shared queue guarded by a lock; 8 consumer threads pop batches, read the "
    "bytes and free every block, so that any consumer frees blocks of any producer. Not a default benchmark: "
    "it counts in the scores only when it is checked and run.";

}  // namespace

QUILLBAR_BENCHMARK_ANSWERS(
    TBatchHandOffBenchmark, .Name = "Batch hand-off, any to any", .Category = bmMultiThreadCrossThreadFree,
    .SpeedWeight = 0.6, .Default = false,
    .Description = std::string(
                       "A multi-threaded benchmark of blocks handed over in batches: 8 producer threads allocate "
                       "2,000,000 blocks of 64 bytes each, write their first and last byte, fill batches of 4,096 "
                       "blocks") +
                   HandOffTail);

QUILLBAR_BENCHMARK_ANSWERS(
    TBatchHandOffMixBenchmark, .Name = "Batch hand-off, any to any, mixed sizes",
    .Category = bmMultiThreadCrossThreadFree, .SpeedWeight = 0.6, .Default = false,
    .Description = std::string(
                       "A multi-threaded benchmark of blocks handed over in batches: 8 producer threads allocate "
                       "2,000,000 blocks each, of mixed sizes as in the real-world mix, write their first and last "
                       "byte, fill batches of 4,096 blocks") +
                   HandOffTail);
