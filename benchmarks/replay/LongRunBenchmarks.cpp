/*
 * Plays recorded usage logs in turn until a deadline, on one thread or several, while a seeded
 * part of the blocks let go stays alive in a pool. The benchmark's constructor checks the time
 * limit, loads the logs and builds one lane per thread, so that the run only has to play. A lane
 * puts BeginPass and EndPass around each pass and gives the player a keeper that picks the
 * survivors. The pools hold their blocks until the lanes are destroyed, so that OwnLiveBytes can
 * still count them after the run.
 */
#include "benchmarks/replay/LongRunBenchmarks.h"

#include <algorithm>
#include <new>

#include "benchmarks/replay/ReplayBenchmarkUnit.h"
#include "benchmarks/replay/UsageLogPass.h"
#include "framework/BenchmarkChild.h"
#include "framework/LongRunSettings.h"
#include "framework/Random.h"
#include "framework/SettlePauses.h"
#include "framework/WorkerThreads.h"
#include "platform/Clock.h"
#include "platform/Errors.h"
#include "platform/PrivateMemory.h"
#include "platform/Thread.h"

namespace LongRunBenchmarks {

const std::vector<std::string>& RecordedLogNames() { return NamedReplayLogNames(); }

TSurvivorPool::TSurvivorPool(NativeInt capacity, int passesKept)
    : ring_(static_cast<TSurvivor*>(MapPrivateMemory(static_cast<std::size_t>(capacity) * sizeof(TSurvivor)))),
      capacity_(capacity),
      passesKept_(passesKept) {
  // The destructor does not run when a constructor throws, so the ring is unmapped by hand here.
  if (capacity < 1 || passesKept < 1 || passesKept > MaximumPassesKept) {
    UnmapPrivateMemory(ring_, MappedBytes());
    throw EQuillbarError("A survivor pool holds at least one block for 1 to 64 passes");
  }
}

TSurvivorPool::~TSurvivorPool() {
  // The blocks go first, because the ring that lists them is about to be unmapped.
  FreeAll();
  UnmapPrivateMemory(ring_, MappedBytes());
}

std::size_t TSurvivorPool::MappedBytes() const { return static_cast<std::size_t>(capacity_) * sizeof(TSurvivor); }

// Frees the block at the head of the ring and takes it off the count of its pass. Callers make
// sure that count_ is above 0.
void TSurvivorPool::RetireOldest() {
  TSurvivor& oldest = ring_[oldest_];
  bytes_ -= oldest.Size;
  FreeMem(oldest.Block);
  oldest_ = oldest_ + 1 == capacity_ ? 0 : oldest_ + 1;
  --count_;
  // The oldest survivor belongs to the oldest pass still held.
  for (int p = 0; p < passesHeld_; ++p)
    if (passCounts_[p] > 0) {
      --passCounts_[p];
      return;
    }
  // No finished pass has a survivor left, so the block came from the pass now playing, as when
  // that pass alone fills the ring.
  --keptThisPass_;
}

void TSurvivorPool::BeginPass() {
  // With 7 passes kept, the first seven only add survivors; the eighth begins to replace those of
  // the first.
  retiring_ = passesHeld_ == passesKept_;
  keptThisPass_ = 0;
}

void TSurvivorPool::Keep(void* block, std::int64_t size) {
  // While retiring, each new survivor pushes out one of the oldest pass, which keeps the live set
  // level. A full ring forces one out in any pass, so that the write below never lands on a live
  // entry.
  if ((retiring_ && passCounts_[0] > 0) || count_ == capacity_) RetireOldest();
  NativeInt place = oldest_ + count_;
  // With capacity 100, oldest_ 98 and count_ 5, place 103 becomes 3. One subtraction is enough,
  // since oldest_ and count_ are both below the capacity here.
  if (place >= capacity_) place -= capacity_;
  ring_[place] = {block, size};
  ++count_;
  ++keptThisPass_;
  bytes_ += size;
}

void TSurvivorPool::EndPass() {
  // A pass that kept fewer blocks than the oldest one leaves a rest: with 50 old and 30 new
  // survivors, the last 20 go here. The oldest count must be 0 before the shift below drops it.
  if (retiring_)
    while (passCounts_[0] > 0) RetireOldest();
  retiring_ = false;
  if (passesHeld_ == passesKept_) {
    // Index 0 stays the oldest pass: with 3 passes kept, counts 0, 6, 5 become 6, 5, and a new
    // count of 4 is then added at the end.
    for (int p = 1; p < passesHeld_; ++p) passCounts_[p - 1] = passCounts_[p];
    --passesHeld_;
  }
  passCounts_[passesHeld_++] = keptThisPass_;
  keptThisPass_ = 0;
}

// Also works in the middle of a pass that an error cut short: once the finished passes are empty,
// RetireOldest counts down keptThisPass_.
void TSurvivorPool::FreeAll() {
  while (count_ > 0) RetireOldest();
  oldest_ = 0;
  passesHeld_ = 0;
  keptThisPass_ = 0;
  retiring_ = false;
  bytes_ = 0;
}

NativeInt SurvivorPoolCapacity(const std::vector<NativeInt>& blocksPerPass) {
  NativeInt round = 0;
  for (NativeInt blocks : blocksPerPass) round += blocks;
  // Twice the survivors expected from one round, plus a fixed reserve: 2,000,000 blocks a round at
  // one in 20 give 204,096 places. The draw may still exceed this, and Keep then retires early
  // instead of failing.
  return 2 * (round / SurvivorOneIn) + 4096;
}

namespace {

// The pass's keeper: remembers each slot's size and sends a seeded one in twenty of
// the blocks let go to the pool instead of the manager.
class TSurvivorKeeper {
 public:
  TSurvivorKeeper(std::int32_t* sizes, TSurvivorPool& pool, std::uint32_t& seed)
      : sizes_(sizes), pool_(pool), seed_(seed) {}
  void Placed(NativeInt slot, std::int32_t size) { sizes_[slot] = size; }
  void Release(NativeInt slot, void* block) {
    // One draw for each release, so a fixed seed picks the same survivors for the same sequence of
    // logs. The size comes from the last Placed call for this slot, which must have come before.
    if (RandomFrom(seed_, SurvivorOneIn) == 0) pool_.Keep(block, sizes_[slot]);
    else FreeMem(block);
  }

 private:
  std::int32_t* const sizes_;
  TSurvivorPool& pool_;
  // A reference, so that the draws continue from one pass to the next instead of repeating.
  std::uint32_t& seed_;
};

}  // namespace

}  // namespace LongRunBenchmarks

using namespace LongRunBenchmarks;

// What one thread of a long run owns: its slot table, the size of each slot's block,
// its pool and its seed, all but the seed in memory of their own whose pages are all
// present, so that the baseline leaves out of the resident set just what they hold.
class TLongRunLane {
 public:
  TLongRunLane(NativeInt slots, NativeInt poolCapacity, int passesKept, std::uint32_t seed)
      : slots_(static_cast<void**>(MapPrivateMemory(SlotsBytes(slots)))),
        sizes_(static_cast<std::int32_t*>(MapPrivateMemory(SizesBytes(slots)))),
        slotCount_(slots),
        pool_(poolCapacity, passesKept),
        firstSeed_(seed) {}
  // pool_ is destroyed after this body and frees its survivors then; it needs neither of the two
  // tables.
  ~TLongRunLane() {
    UnmapPrivateMemory(sizes_, SizesBytes(slotCount_));
    UnmapPrivateMemory(slots_, SlotsBytes(slotCount_));
  }
  // A copy would unmap the same tables a second time.
  TLongRunLane(const TLongRunLane&) = delete;
  TLongRunLane& operator=(const TLongRunLane&) = delete;

  std::size_t MappedBytes() const {
    return SlotsBytes(slotCount_) + SizesBytes(slotCount_) + pool_.MappedBytes();
  }
  TSurvivorPool& Pool() { return pool_; }
  const TSurvivorPool& Pool() const { return pool_; }

  // Plays the logs in turn from firstLog until the deadline has passed (at least one
  // pass) or stop is set; returns the passes played. The threads are no more than the
  // processors of a usual machine: unlike the replays' pool, they do not yield.
  std::int64_t Play(TQuillbarDEVazezmark& benchmark, const std::vector<TString>& logs, std::size_t firstLog,
                    std::int64_t deadlineNs, const std::atomic<bool>& stop) {
    // Starts from the lane's first seed in each call, so that a repeated run draws the same
    // sequence.
    std::uint32_t seed = firstSeed_;
    TSurvivorKeeper keeper(sizes_, pool_, seed);
    std::int64_t passes = 0;
    for (std::size_t log = firstLog;; log = log + 1 == logs.size() ? 0 : log + 1) {
      pool_.BeginPass();
      UsageLogPass::PlayPass<false>(logs[log], slots_, benchmark, keeper);
      pool_.EndPass();
      ++passes;
      // Looked at only between passes, because a log must play to its end to let its blocks go; a
      // run can thus end later than the deadline by the rest of a pass.
      if (QueryPerformanceCounter() >= deadlineNs || stop.load(std::memory_order_relaxed)) return passes;
    }
  }

 private:
  static std::size_t SlotsBytes(NativeInt slots) { return static_cast<std::size_t>(slots) * sizeof(void*); }
  static std::size_t SizesBytes(NativeInt slots) { return static_cast<std::size_t>(slots) * sizeof(std::int32_t); }

  void** const slots_;
  std::int32_t* const sizes_;
  const NativeInt slotCount_;
  TSurvivorPool pool_;
  const std::uint32_t firstSeed_;
};

namespace {

// Each lane's seed: fixed, and different for every lane.
std::uint32_t LaneSeed(int lane) { return 0x2545F491u * static_cast<std::uint32_t>(lane + 1); }

// One thread of the eight-thread run. A failure stops the other lanes after their
// current pass.
class TLongRunThread final : public TThread {
 public:
  TLongRunThread(TLongRunBenchmark& benchmark, TLongRunLane& lane, const std::vector<TString>& logs,
                 std::size_t firstLog, std::int64_t deadlineNs, std::atomic<bool>& stop,
                 std::atomic<std::int64_t>& passes)
      : TThread(true),
        benchmark_(benchmark),
        lane_(lane),
        logs_(logs),
        firstLog_(firstLog),
        deadlineNs_(deadlineNs),
        stop_(stop),
        passes_(passes) {}

 protected:
  void Execute() override {
    try {
      // The passes are added when Play returns, so a lane that fails adds none.
      passes_.fetch_add(lane_.Play(benchmark_, logs_, firstLog_, deadlineNs_, stop_), std::memory_order_relaxed);
    } catch (...) {
      stop_.store(true, std::memory_order_relaxed);
      throw;
    }
  }

 private:
  TLongRunBenchmark& benchmark_;
  TLongRunLane& lane_;
  const std::vector<TString>& logs_;
  const std::size_t firstLog_;
  const std::int64_t deadlineNs_;
  std::atomic<bool>& stop_;
  std::atomic<std::int64_t>& passes_;
};

}  // namespace

TLongRunBenchmark::TLongRunBenchmark(const TBenchmarkClass& benchmarkClass) : TQuillbarDEVazezmark(benchmarkClass) {
  minutes_ = ConfiguredLongRunMinutes();
  const double limitSeconds = BenchmarkChildTimeLimitMs() / 1000.0;
  // Checked before any log is loaded. Ten minutes need 600 seconds plus the margin within the
  // limit.
  if (minutes_ * 60 + LongRunMarginSeconds > limitSeconds) {
    CanRun = false;
    SkipReason = "A long run of " + FormatLongRunMinutes(minutes_) + " minutes (" + LongRunMinutesVariable +
                 ") does not end within the benchmark time limit of " + FormatLongRunMinutes(limitSeconds) +
                 " s; QUILLBAR_BENCHMARK_TIME_LIMIT raises it";
    return;
  }
  NativeInt slots = 0;
  std::vector<NativeInt> blocksPerPass;
  for (const std::string& name : LongRunClass().GetLogNames()) {
    TUsageLogLoad load;
    TString log = LoadUsageLog(name, &load);
    if (load.Status != TUsageLogStatus::Loaded) {
      CanRun = false;
      SkipReason = NamedLogRefusal(load);
    } else if (std::string refusal = LogFormatRefusal(load.Path, log); !refusal.empty()) {
      CanRun = false;
      SkipReason = std::move(refusal);
    }
    // One refused log refuses the whole run: the logs already loaded are dropped and no lane is
    // built.
    if (!CanRun) {
      logs_.clear();
      return;
    }
    // One slot table serves all the logs of a lane, so the log with the most records sets its
    // size.
    slots = std::max(slots, UsageLogRecordCount(log));
    const TUsageLogSummary summary = AnalyseUsageLog(log);
    // Reallocating null makes a block too, which can later become a survivor.
    blocksPerPass.push_back(summary.Allocations + summary.NullReallocations);
    logs_.push_back(std::move(log));
  }
  const int threads = LongRunClass().GetThreadCount();
  if (threads < 1 || threads > MaximumLongRunThreads)
    throw EQuillbarError("A long run plays on 1 to " + std::to_string(MaximumLongRunThreads) + " threads");
  const NativeInt capacity = SurvivorPoolCapacity(blocksPerPass);
  // A pass plays one log, so keeping as many passes as there are logs carries a survivor through
  // one whole round.
  const int passesKept = static_cast<int>(logs_.size());
  for (int t = 0; t < threads; ++t) lanes_.push_back(new TLongRunLane(slots, capacity, passesKept, LaneSeed(t)));
  SettlePause(ReplaySettlePauseMs);
}

TLongRunBenchmark::~TLongRunBenchmark() {
  for (TLongRunLane* lane : lanes_) delete lane;
}

std::int32_t TLongRunBenchmark::GetUsageBaseline() {
  std::uint64_t held = 0;
  for (const TString& log : logs_) held += static_cast<std::uint64_t>(log.Length());
  for (const TLongRunLane* lane : lanes_) held += lane->MappedBytes();
  // The bytes are summed in 64 bits and shifted once, so rounding down loses less than 1 KB in all
  // rather than for each log and lane.
  return StartupUsageKB + static_cast<std::int32_t>(held >> 10);
}

void TLongRunBenchmark::RunBenchmark() {
  TQuillbarDEVazezmark::RunBenchmark();
  passes_.store(0, std::memory_order_relaxed);
  // The workers hold references to this local, so they must all have ended before the method
  // returns.
  std::atomic<bool> stop{false};
  // One deadline for all lanes, taken before the first starts. Minutes may be a fraction: 0.5
  // gives 30 seconds' worth of counter ticks.
  const std::int64_t deadlineNs =
      QueryPerformanceCounter() + static_cast<std::int64_t>(minutes_ * 60.0 * PerformanceFrequency);
  // A single lane plays on the benchmark thread itself; nothing sets stop then, and the deadline
  // alone ends it.
  if (lanes_.size() == 1) {
    passes_.store(lanes_[0]->Play(*this, logs_, 0, deadlineNs, stop), std::memory_order_relaxed);
    return;
  }
  TThread* threads[MaximumLongRunThreads] = {};
  RunWorkersToTheirEnd(
      threads, static_cast<int>(lanes_.size()),
      [&](int t) {
        // Lanes begin at different logs, so that they do not all play the same one at once. With
        // seven logs the eighth lane starts at log 0 like the first, but with another seed.
        return NewThread<TLongRunThread>(*this, *lanes_[static_cast<std::size_t>(t)], logs_,
                                         static_cast<std::size_t>(t) % logs_.size(), deadlineNs, stop, passes_);
      },
      &stop);
}

std::optional<TOwnLiveBytes> TLongRunBenchmark::OwnLiveBytes() const {
  TOwnLiveBytes live;
  for (const TLongRunLane* lane : lanes_) live.AtEndBytes += lane->Pool().Bytes();
  return live;
}

// ---- the two long runs ----

std::string TLongRunBenchmarkClass::GetBenchmarkDescription() const {
  const int threads = GetThreadCount();
  // The text gives the default minutes, not the configured ones, so it does not change with the
  // setting.
  return "Plays the seven recorded usage logs of the named replays in turn, again and again, " +
         std::string(threads == 1 ? "on one thread" : "on " + std::to_string(threads) + " threads at once") +
         ", for " + FormatLongRunMinutes(DefaultLongRunMinutes) + " minutes (" + LongRunMinutesVariable +
         ", the window's field or --run --minutes set others). Of the blocks each pass lets go, a seeded one in " +
         std::to_string(SurvivorOneIn) +
         " stays alive through the next round of the seven logs in a pool of survivors, retired one by one as the "
         "survivors of newer passes come, so the live set stays flat while its age mix changes, as in a long-lived "
         "server. Beside the ticks and peaks, the row gives the resident set's slope "
         "over the second half of the run (KB per minute), the final over the median resident set and the "
         "survivors' bytes at the end: a slope well above zero with flat live data is the manager's creep. Not a "
         "default benchmark, and scored only in its own groups.";
}

namespace {

// The benchmark's constructor reads Threads back through GetThreadCount and builds that many
// lanes.
template <class TBench, int Threads>
class TLongRunClassOf final : public TBenchmarkClassOf<TBench, TLongRunBenchmarkClass> {
 public:
  std::string GetBenchmarkName() const override {
    return Threads == 1 ? "Long run: churn over time"
                        : "Long run: churn over time, " + std::to_string(Threads) + " threads";
  }
  int GetThreadCount() const override { return Threads; }
};

}  // namespace

const TBenchmarkClass& TLongRunSingleThread::Class() {
  static const TLongRunClassOf<TLongRunSingleThread, 1> descriptor;
  return descriptor;
}

const TBenchmarkClass& TLongRunEightThreads::Class() {
  static const TLongRunClassOf<TLongRunEightThreads, 8> descriptor;
  return descriptor;
}
