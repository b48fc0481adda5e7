/*
 * Turns three workloads into benchmark classes, one for each work and thread count. The Scaled
 * functions split a fixed total over the threads, and the same plans size the workspace in the
 * constructor and drive the run. The operation counts must agree with those plans, so a change to
 * one needs a look at the other. ThreadScalingClasses collects the classes through templates that
 * take the thread count as an argument.
 */
#include "benchmarks/allocation/ThreadScalingBenchmarks.h"

#include <iterator>
#include <string>
#include <utility>

#include "benchmarks/allocation/RealWorldMix.h"

namespace ThreadScalingBenchmarks {

using BatchHandOffBenchmarkUnit::THandOffPlan;
using CrossThreadFreeBenchmarkUnit::TRotationPlan;

BatchHandOffBenchmarkUnit::THandOffPlan ScaledHandOffPlan(int threads) {
  using namespace BatchHandOffBenchmarkUnit;
  // One thread is a producer without consumers; otherwise half produce and half consume. 8 threads
  // give 4 producers of 4,000,000 blocks each, and the division is exact for every listed count.
  const int producers = threads == 1 ? 1 : threads / 2;
  return {THandOffSizes::Fixed64, producers, threads == 1 ? 0 : producers, ScaledHandOffBlocks / producers,
          HandOffBatchSize, HandOffBatchesPerProducer};
}

TRotationPlan ScaledRotationPlan(int threads) {
  // Each thread makes a share for every other thread, or one for itself when alone. Adding half
  // the divisor rounds to the nearest: 16 threads have 240 shares, and (14,336 + 120) / 240 gives
  // 60 blocks a share, 14,400 a round.
  const NativeInt shares = static_cast<NativeInt>(threads) * (threads == 1 ? 1 : threads - 1);
  return {CrossThreadFreeBenchmarkUnit::RotationRounds, (ScaledRotationBlocksPerRound + shares / 2) / shares, threads};
}

NativeInt ScaledMixEntriesOf(int threads, int index) {
  // The remainder goes to the lowest indexes, so that the parts add up to the total: 75,000
  // entries over 32 threads make 24 workers with 2,344 and 8 with 2,343.
  return ScaledMixEntries / threads + (index < ScaledMixEntries % threads ? 1 : 0);
}

namespace {

class TScaledMixThread final : public RealWorldMix::TMixWorkerThread {
 public:
  explicit TScaledMixThread(NativeInt entries) : entries_(entries) {}

 protected:
  void Execute() override {
    // Sized for the whole total at every thread count, though only entries_ is passed as the
    // length; the worker's stack must have room for all 75,000 pointers.
    void* table[ScaledMixEntries];
    RunTableThenReport(table, entries_, ScaledMixPasses, RealWorldMix::TRenewal::FreeAndGet);
  }

 private:
  const NativeInt entries_;
};

}  // namespace

void RunScaledMix(TQuillbarDEVazezmark& benchmark, int threads) {
  RealWorldMix::RunMixWorkersOf(benchmark, threads, [threads](int i) -> RealWorldMix::TMixWorkerThread* {
    return NewThread<TScaledMixThread>(ScaledMixEntriesOf(threads, i));
  });
}

std::int64_t ScaledOperations(TScaledWork work, int threads) {
  switch (work) {
    case TScaledWork::HandOff:
      return 2 * ScaledHandOffBlocks;
    case TScaledWork::Rotation: {
      const TRotationPlan plan = ScaledRotationPlan(threads);
      // Counts from the rounded share, not from the nominal 14,336: 32 threads make 2 * 100 * 32 *
      // 31 * 14 = 2,777,600 calls.
      return 2 * std::int64_t{plan.Rounds} * threads * (threads == 1 ? 1 : threads - 1) * plan.BlocksPerShare;
    }
    case TScaledWork::AllocAndFree:
      // One filling and 100 renewing passes, each entry with an allocation and a free: 2 * (75,000
      // + 7,500,000) = 15,150,000 calls at any thread count.
      return 2 * (ScaledMixEntries + std::int64_t{ScaledMixPasses} * ScaledMixEntries);
  }
  return 0;
}

namespace {

// Also the first field of the scaling point, where it is the same at all thread counts of a work.
const char* WorkName(TScaledWork work) {
  switch (work) {
    case TScaledWork::HandOff:
      return "Batch hand-off, any to any";
    case TScaledWork::Rotation:
      return "Rotating ownership";
    case TScaledWork::AllocAndFree:
      return "Multi-threaded allocate, use and free";
  }
  return "";
}

// The work's name in the benchmark's own name, short enough for the benchmark list.
const char* ShortWorkName(TScaledWork work) {
  switch (work) {
    case TScaledWork::HandOff:
      return "Batch hand-off";
    case TScaledWork::Rotation:
      return "Rotating ownership";
    case TScaledWork::AllocAndFree:
      return "Allocate, use and free";
  }
  return "";
}

const char* WorkDescription(TScaledWork work) {
  switch (work) {
    case TScaledWork::HandOff:
      return "16,000,000 blocks of 64 bytes, allocated by half of the threads in batches of 4,096, handed "
             "through one shared queue behind a lock and freed by the other half (one thread alone frees each "
             "batch it pushed)";
    case TScaledWork::Rotation:
      return "100 rounds in which the threads together allocate about 14,336 blocks of mixed sizes in equal "
             "shares for each other thread, which frees them in the round after (one thread alone frees its "
             "own)";
    case TScaledWork::AllocAndFree:
      return "100 passes of freeing, allocating and using the blocks of tables of 75,000 entries in all, of "
             "mixed sizes, split over the threads (at one thread the work of \"Single-threaded allocate, use "
             "and free\")";
  }
  return "";
}

template <TScaledWork Work, int Threads>
class TThreadScalingClass final : public TBenchmarkClassOf<TThreadScaling<Work, Threads>> {
 public:
  std::string GetBenchmarkName() const override {
    return std::string("Scaling: ") + ShortWorkName(Work) + ", " + std::to_string(Threads) +
           (Threads == 1 ? " thread" : " threads");
  }
  std::string GetBenchmarkDescription() const override {
    return std::string("The work of \"") + WorkName(Work) + "\" at " + std::to_string(Threads) +
           (Threads == 1 ? " thread" : " threads") + ": " + WorkDescription(Work) +
           ". The same work runs at 1, 2, 4, 8, 16 and 32 threads; compare them as calls per second. Not a "
           "default benchmark, and scored only in its own groups.";
  }
  double GetSpeedWeight() const override { return 0.6; }
  bool IsDefaultBenchmark() const override { return false; }
  TBenchmarkCategory GetCategory() const override { return bmThreadScaling; }
  std::optional<TScalingPoint> GetScalingPoint() const override {
    return TScalingPoint{WorkName(Work), Threads, ScaledOperations(Work, Threads)};
  }
};

// The index pack makes each array element a template argument, which a run-time loop could not do.
// The comma fold runs from left to right and so keeps the order of ScalingThreadCounts.
template <TScaledWork Work, std::size_t... I>
void AppendWork(std::vector<const TBenchmarkClass*>& classes, std::index_sequence<I...>) {
  (classes.push_back(&TThreadScaling<Work, ScalingThreadCounts[I]>::Class()), ...);
}

}  // namespace

std::vector<const TBenchmarkClass*> ThreadScalingClasses() {
  std::vector<const TBenchmarkClass*> classes;
  constexpr auto counts = std::make_index_sequence<std::size(ScalingThreadCounts)>();
  AppendWork<TScaledWork::HandOff>(classes, counts);
  AppendWork<TScaledWork::Rotation>(classes, counts);
  AppendWork<TScaledWork::AllocAndFree>(classes, counts);
  return classes;
}

}  // namespace ThreadScalingBenchmarks

using namespace ThreadScalingBenchmarks;

namespace {

std::size_t WorkspaceBytes(TScaledWork work, int threads) {
  switch (work) {
    case TScaledWork::HandOff:
      return BatchHandOffBenchmarkUnit::HandOffWorkspaceBytes(ScaledHandOffPlan(threads));
    case TScaledWork::Rotation:
      return CrossThreadFreeBenchmarkUnit::RotationCellsBytes(ScaledRotationPlan(threads));
    case TScaledWork::AllocAndFree:
      // The tables lie on the workers' stacks; 0 makes the constructor leave workspace_ empty.
      return 0;
  }
  return 0;
}

}  // namespace

TThreadScalingRun::TThreadScalingRun(const TBenchmarkClass& benchmarkClass, TScaledWork work, int threads)
    : TQuillbarDEVazezmark(benchmarkClass), work_(work), threads_(threads) {
  if (const std::size_t bytes = WorkspaceBytes(work, threads)) workspace_.emplace(bytes);
}

std::int32_t TThreadScalingRun::GetUsageBaseline() {
  return TQuillbarDEVazezmark::GetUsageBaseline() + (workspace_ ? workspace_->SizeKB() : 0);
}

void TThreadScalingRun::RunBenchmark() {
  TQuillbarDEVazezmark::RunBenchmark();
  switch (work_) {
    case TScaledWork::HandOff:
      // The plan is computed again from the same thread count that sized the workspace, so the two
      // fit. The dereference relies on the constructor having mapped one.
      BatchHandOffBenchmarkUnit::RunHandOff(*this, ScaledHandOffPlan(threads_), workspace_->As<void>());
      break;
    case TScaledWork::Rotation:
      CrossThreadFreeBenchmarkUnit::RunRotation(*this, ScaledRotationPlan(threads_), workspace_->As<void>());
      break;
    case TScaledWork::AllocAndFree:
      RunScaledMix(*this, threads_);
      break;
  }
}

template <TScaledWork Work, int Threads>
const TBenchmarkClass& TThreadScaling<Work, Threads>::Class() {
  // Built on the first call and kept to the end of the program, so the pointers collected by
  // AppendWork stay valid.
  static const TThreadScalingClass<Work, Threads> descriptor;
  return descriptor;
}
