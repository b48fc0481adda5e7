#include "benchmarks/allocation/CrossThreadFreeBenchmarkUnit.h"

#include <string>

#include "benchmarks/allocation/CrossThreadWorkers.h"
#include "benchmarks/allocation/PolledWorkers.h"
#include "benchmarks/allocation/RealWorldMix.h"
#include "framework/Random.h"
#include "platform/Clock.h"
#include "platform/OptimisationBarrier.h"
#include "platform/Thread.h"

namespace CrossThreadFreeBenchmarkUnit {

using namespace CrossThreadWorkers;

namespace {

// ---- the bounded single-producer, single-consumer queue ----

struct TQueuedBlock {
  std::uint8_t* Block;
  NativeInt Size;
};

// A ring of at most MaxQueueCapacity entries, kept in place (on the stack of the
// benchmark thread): pushing and popping touch only its own memory.
class TBlockQueue {
 public:
  explicit TBlockQueue(NativeInt capacity) : capacity_(capacity) {}

  // Producer side: waits while the queue is full; false when stop was raised first.
  bool Push(const TQueuedBlock& item, const TStopFlag& stop) {
    const NativeInt tail = tail_.load(std::memory_order_relaxed);
    if (tail - headSeen_ == capacity_) {
      int spins = 0;
      while (tail - (headSeen_ = head_.load(std::memory_order_acquire)) == capacity_) {
        if (stop.load(std::memory_order_relaxed)) return false;
        WaitStep(spins);
      }
    }
    entries_[tailSlot_] = item;
    if (++tailSlot_ == capacity_) tailSlot_ = 0;
    tail_.store(tail + 1, std::memory_order_release);
    return true;
  }
  // Producer side: no more blocks will come.
  void Close() { closed_.store(true, std::memory_order_release); }

  // Consumer side: waits while the queue is empty; false once it is closed and empty,
  // or when stop was raised first.
  bool Pop(TQueuedBlock& item, const TStopFlag& stop) {
    const NativeInt head = head_.load(std::memory_order_relaxed);
    if (head == tailSeen_) {
      int spins = 0;
      while (head == (tailSeen_ = tail_.load(std::memory_order_acquire))) {
        // Closed after the last push: an empty queue seen after that stays empty.
        if (closed_.load(std::memory_order_acquire) && head == tail_.load(std::memory_order_acquire))
          return false;
        if (stop.load(std::memory_order_relaxed)) return false;
        WaitStep(spins);
      }
    }
    item = entries_[headSlot_];
    if (++headSlot_ == capacity_) headSlot_ = 0;
    head_.store(head + 1, std::memory_order_release);
    return true;
  }

  // After both sides have ended: gives back the blocks still queued.
  void ReleaseQueued() {
    for (NativeInt i = head_.load(); i != tail_.load(); ++i) {
      SysFreeMemUnchecked(entries_[headSlot_].Block);
      if (++headSlot_ == capacity_) headSlot_ = 0;
    }
    head_.store(tail_.load());
  }

 private:
  // Each side's index, its last view of the other side's and its slot on a cache line
  // of its own, so that the sides meet only when the queue looks full or empty. The
  // slots wrap at the capacity: no division per entry.
  alignas(64) std::atomic<NativeInt> head_{0};  // entries popped, written by the consumer
  NativeInt tailSeen_ = 0;                      // the consumer's view of tail_
  NativeInt headSlot_ = 0;                      // head_ within the ring
  alignas(64) std::atomic<NativeInt> tail_{0};  // entries pushed, written by the producer
  NativeInt headSeen_ = 0;                      // the producer's view of head_
  NativeInt tailSlot_ = 0;                      // tail_ within the ring
  alignas(64) std::atomic<bool> closed_{false};
  const NativeInt capacity_;
  TQueuedBlock entries_[MaxQueueCapacity];
};

// ---- the write and read steps ----

// A small block carries its position in its first and last byte; a large block gets
// the mix's marks every 4 KB, so that every page of it is touched.
void WriteBlock(TBlockKind kind, std::uint8_t* bytes, NativeInt size, NativeInt position) {
  if (kind == TBlockKind::Large) {
    RealWorldMix::WriteMarks<LargeStride>(bytes, size, position);
    KeepWrites(bytes);  // the writes are measured work
  } else {
    WriteEnds(bytes, size, position);
  }
}

// Reads back what WriteBlock wrote (for a large block, one byte every 4 KB).
void ReadBlock(TBlockKind kind, const std::uint8_t* bytes, NativeInt size) {
  if (kind == TBlockKind::Large) {
    KeepValue(RealWorldMix::SumMarks<LargeStride>(bytes, size));
    KeepWrites(bytes);  // the reads are measured work
  } else {
    ReadEnds(bytes, size);
  }
}

// ---- the pipeline workers ----

struct TPipelineShared {
  const TPipelinePlan& Plan;
  TStopFlag Stop{false};
};

class TProducerThread final : public TStoppingWorker {
 public:
  TProducerThread(TPipelineShared& shared, TBlockQueue& queue, std::uint32_t seed)
      : TStoppingWorker(shared.Stop), shared_(shared), queue_(queue), seed_(seed) {}

 protected:
  void Work() override {
    const TPipelinePlan& plan = shared_.Plan;
    std::uint32_t seed = seed_;
    auto draw = [&seed](std::int32_t range) { return RandomFrom(seed, range); };
    for (NativeInt i = 0; i < plan.BlocksPerProducer; ++i) {
      const NativeInt size =
          plan.Kind == TBlockKind::Large ? LargeBlockSize(seed) : RealWorldMix::MixedBlockSizeFrom(i, draw);
      auto* block = static_cast<std::uint8_t*>(GetMem(size));
      WriteBlock(plan.Kind, block, size, i);
      if (!queue_.Push({block, size}, shared_.Stop)) {
        SysFreeMemUnchecked(block);  // the run is ending with another worker's error
        return;
      }
    }
    queue_.Close();
  }

 private:
  TPipelineShared& shared_;
  TBlockQueue& queue_;
  const std::uint32_t seed_;
};

class TConsumerThread final : public TStoppingWorker {
 public:
  TConsumerThread(TPipelineShared& shared, TBlockQueue& queue)
      : TStoppingWorker(shared.Stop), shared_(shared), queue_(queue) {}

 protected:
  void Work() override {
    TQueuedBlock item;
    while (queue_.Pop(item, shared_.Stop)) {
      ReadBlock(shared_.Plan.Kind, item.Block, item.Size);
      FreeMem(item.Block);
    }
  }

 private:
  TPipelineShared& shared_;
  TBlockQueue& queue_;
};

}  // namespace

NativeInt LargeBlockSize(std::uint32_t& seed) {
  return LargeMinSize + RandomFrom(seed, LargeMaxSize - LargeMinSize + 1);
}

void RunPipeline(TQuillbarDEVazezmark& benchmark, const TPipelinePlan& plan) {
  TPipelineShared shared{plan};
  TBlockQueue queues[ThreadPairs] = {TBlockQueue(plan.QueueCapacity), TBlockQueue(plan.QueueCapacity),
                                     TBlockQueue(plan.QueueCapacity), TBlockQueue(plan.QueueCapacity)};
  static_assert(ThreadPairs == 4, "one queue per pair");
  struct TReleaseQueued {
    TBlockQueue* Queues;
    ~TReleaseQueued() {
      for (int p = 0; p < ThreadPairs; ++p) Queues[p].ReleaseQueued();
    }
  } releaseQueued{queues};
  // Each producer is followed by its consumer in the list.
  PolledWorkers::RunPolledWorkers<TStoppingWorker>(
      benchmark, 2 * ThreadPairs,
      [&](int i) -> TStoppingWorker* {
        if (i % 2 == 0) return NewThread<TProducerThread>(shared, queues[i / 2], std::uint32_t(i / 2));
        return NewThread<TConsumerThread>(shared, queues[i / 2]);
      },
      HasEnded, [&] { shared.Stop.store(true, std::memory_order_relaxed); });
}

// ---- rotating ownership ----

namespace {

struct TCell {
  std::uint8_t* Block;
  NativeInt Size;
};

// Shares by round parity, one per pair of workers that exchange blocks, at
// Cells + CellIndex(parity, from, to, 0). A share is written in one round and freed in
// the next, while the other parity is being refilled.
struct TRotationShared {
  const TRotationPlan& Plan;
  TCell* Cells;
  TStopFlag Stop{false};
  TRoundBarrier Barrier;
  TCell* Share(int parity, int from, int to) const {
    return Cells + ((static_cast<NativeInt>(parity) * Plan.Threads + from) * Plan.Threads + to) * Plan.BlocksPerShare;
  }
  // Workers exchange with every other one; a worker alone leaves its blocks for itself.
  bool Exchange(int from, int to) const { return from != to || Plan.Threads == 1; }
};

class TRotatingThread final : public TStoppingWorker {
 public:
  TRotatingThread(TRotationShared& shared, int index)
      : TStoppingWorker(shared.Stop), shared_(shared), index_(index) {}

 protected:
  void Work() override {
    const TRotationPlan& plan = shared_.Plan;
    std::uint32_t seed = static_cast<std::uint32_t>(index_);
    auto draw = [&seed](std::int32_t range) { return RandomFrom(seed, range); };
    for (int round = 0; round < plan.Rounds; ++round) {
      if (round > 0) FreeSharesFor(1 - round % 2);
      NativeInt position = 0;
      for (int to = 0; to < plan.Threads; ++to) {
        if (!shared_.Exchange(index_, to)) continue;
        TCell* share = shared_.Share(round % 2, index_, to);
        for (NativeInt k = 0; k < plan.BlocksPerShare; ++k, ++position) {
          const NativeInt size = RealWorldMix::MixedBlockSizeFrom(position, draw);
          auto* block = static_cast<std::uint8_t*>(GetMem(size));
          share[k] = {block, size};
          WriteBlock(TBlockKind::MixedSmall, block, size, position);
        }
      }
      if (!shared_.Barrier.Arrive(shared_.Stop)) return;
    }
    if (plan.Rounds > 0) FreeSharesFor((plan.Rounds - 1) % 2);
  }

 private:
  // Reads and frees the shares that the other workers left for this one.
  void FreeSharesFor(int parity) {
    for (int from = 0; from < shared_.Plan.Threads; ++from) {
      if (!shared_.Exchange(from, index_)) continue;
      TCell* share = shared_.Share(parity, from, index_);
      for (NativeInt k = 0; k < shared_.Plan.BlocksPerShare; ++k) {
        std::uint8_t* block = share[k].Block;
        share[k].Block = nullptr;  // given back even when the free is refused
        ReadBlock(TBlockKind::MixedSmall, block, share[k].Size);
        FreeMem(block);
      }
    }
  }

  TRotationShared& shared_;
  const int index_;
};

}  // namespace

std::size_t RotationCellsBytes(const TRotationPlan& plan) {
  return sizeof(TCell) * 2 * static_cast<std::size_t>(plan.Threads) * plan.Threads * plan.BlocksPerShare;
}

void RunRotation(TQuillbarDEVazezmark& benchmark, const TRotationPlan& plan, void* cells) {
  TRotationShared shared{plan, static_cast<TCell*>(cells), {false}, TRoundBarrier(plan.Threads)};
  struct TReleaseCells {
    const TRotationPlan& Plan;
    TCell* Cells;
    ~TReleaseCells() {
      for (std::size_t i = 0; i < RotationCellsBytes(Plan) / sizeof(TCell); ++i)
        if (Cells[i].Block != nullptr) SysFreeMemUnchecked(Cells[i].Block);
    }
  } releaseCells{plan, shared.Cells};
  PolledWorkers::RunPolledWorkers<TStoppingWorker>(
      benchmark, plan.Threads, [&](int i) { return NewThread<TRotatingThread>(shared, i); }, HasEnded,
      [&] { shared.Stop.store(true, std::memory_order_relaxed); });
}

void RunRotation(TQuillbarDEVazezmark& benchmark, const TRotationPlan& plan) {
  // The cells of at most RotationThreads workers, on this thread's stack.
  TCell cells[2 * RotationThreads * RotationThreads * MaxBlocksPerShare] = {};
  RunRotation(benchmark, plan, cells);
}

}  // namespace CrossThreadFreeBenchmarkUnit

using namespace CrossThreadFreeBenchmarkUnit;

void TProducerConsumerBenchmark::RunBenchmark() {
  TQuillbarDEVazezmark::RunBenchmark();
  RunPipeline(*this, {TBlockKind::MixedSmall, SmallBlocksPerProducer, SmallQueueCapacity});
}

void TRotatingOwnershipBenchmark::RunBenchmark() {
  TQuillbarDEVazezmark::RunBenchmark();
  RunRotation(*this, {RotationRounds, MaxBlocksPerShare});
}

void TRemoteLargeFreeBenchmark::RunBenchmark() {
  TQuillbarDEVazezmark::RunBenchmark();
  RunPipeline(*this, {TBlockKind::Large, LargeBlocksPerProducer, LargeQueueCapacity});
}

namespace {

// What the three descriptions end with.
constexpr const char* CrossThreadTail =
    " Every block is freed by a thread other than the one that allocated it. Not a default benchmark: it "
    "counts in the scores only when it is checked and run.";

}  // namespace

QUILLBAR_BENCHMARK_ANSWERS(
    TProducerConsumerBenchmark, .Name = "Producer/consumer cross-thread free", .Category = bmMultiThreadCrossThreadFree,
    .SpeedWeight = 0.6, .Default = false,
    .Description = std::string(
                       "A multi-threaded benchmark of blocks passed between threads, as in a pipeline or a message "
                       "queue: 4 producer threads allocate 1,000,000 blocks each, of mixed small sizes as in the "
                       "real-world mix, write their first and last byte and pass them through bounded single-producer "
                       "queues to 4 consumer threads, which read those bytes and free the blocks.") +
                   CrossThreadTail);

QUILLBAR_BENCHMARK_ANSWERS(
    TRotatingOwnershipBenchmark, .Name = "Rotating ownership 8 threads", .Category = bmMultiThreadCrossThreadFree,
    .SpeedWeight = 0.6, .Default = false,
    .Description =
        std::string("A multi-threaded benchmark of rotating ownership, as in a worker pool: in each of 100 rounds "
                    "each of 8 threads reads and frees the blocks that the 7 others allocated for it in the round "
                    "before, then allocates 256 blocks of mixed sizes for each of them and writes their first and last "
                    "byte.") +
        CrossThreadTail);

QUILLBAR_BENCHMARK_ANSWERS(
    TRemoteLargeFreeBenchmark, .Name = "Remote free of large blocks", .Category = bmMultiThreadCrossThreadFree,
    .SpeedWeight = 0.5, .Default = false,
    .Description = std::string(
                       "A multi-threaded benchmark of large blocks passed between threads: 4 producer threads "
                       "allocate 5,000 blocks each, of 64 KB to 1 MB, write to every 4 KB of them and pass them "
                       "through bounded single-producer queues to 4 consumer threads, which read them and free "
                       "them.") +
                   CrossThreadTail);
