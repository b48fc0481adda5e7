// Long runs of churn over time: the seven recorded usage logs played in turn, again and
// again for the set minutes, on one thread or on eight, keeping a seeded one in twenty
// of the blocks that each pass lets go alive in a bounded pool of survivors, the
// oldest retired as new ones come. The live set stays flat while its age mix changes,
// as in a long-lived server, so that a resident set that creeps up over the run is the
// manager's (fragmentation, caches that never go back), not the benchmark's.
#pragma once
#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "framework/BenchmarkClassUnit.h"
#include "framework/ManagedString.h"
#include "platform/MemoryManager.h"

namespace LongRunBenchmarks {

// One block in this many of those a pass lets go survives it (5 %).
constexpr std::int32_t SurvivorOneIn = 20;
// The most threads a long run plays on.
constexpr int MaximumLongRunThreads = 8;
// Time a run may take beyond its minutes (loading the logs, the last pass, the end):
// a run whose minutes leave less than this under the children's time limit is refused.
constexpr double LongRunMarginSeconds = 120;

// The seven recorded logs, in the order of the replays that play them.
const std::vector<std::string>& RecordedLogNames();

// A survivor: a block and the size it was asked for.
struct TSurvivor {
  void* Block;
  std::int64_t Size;
};

// The survivors of a thread's last passes, oldest first, in memory of its own (outside
// the manager). The survivors of a pass stay alive through the next passesKept passes:
// in the last of them each new survivor retires one of the old pass's, and what is
// left of it goes at that pass's end. So the live set is flat once passesKept passes
// have been played (one round of the logs), while its blocks keep changing.
class TSurvivorPool {
 public:
  // capacity: the survivors it can hold at once; passesKept: at most 64.
  TSurvivorPool(NativeInt capacity, int passesKept);
  ~TSurvivorPool();
  TSurvivorPool(const TSurvivorPool&) = delete;
  TSurvivorPool& operator=(const TSurvivorPool&) = delete;

  // A new pass begins: the survivors of the pass passesKept passes ago are retired
  // during it.
  void BeginPass();
  // Keeps the block, retiring one survivor of that old pass when one is left (and the
  // oldest survivor when the pool is full, which its capacity makes rare).
  void Keep(void* block, std::int64_t size);
  // The pass has ended: what is left of the old pass is freed.
  void EndPass();
  // Frees every survivor, oldest first, and forgets the passes.
  void FreeAll();

  NativeInt Count() const { return count_; }
  NativeInt Capacity() const { return capacity_; }
  std::int64_t Bytes() const { return bytes_; }
  std::size_t MappedBytes() const;

  static constexpr int MaximumPassesKept = 64;

 private:
  void RetireOldest();

  TSurvivor* ring_;
  const NativeInt capacity_;
  const int passesKept_;
  NativeInt oldest_ = 0;
  NativeInt count_ = 0;
  std::int64_t bytes_ = 0;
  // Survivors still held of each pass kept, oldest pass first.
  NativeInt passCounts_[MaximumPassesKept + 1] = {};
  int passesHeld_ = 0;
  NativeInt keptThisPass_ = 0;
  bool retiring_ = false;  // this pass retires the oldest pass held
};

// What a lane's pool must hold for logs whose passes place these many blocks each: a
// round of the logs' survivors, twice their expected number, and room to spare.
NativeInt SurvivorPoolCapacity(const std::vector<NativeInt>& blocksPerPass);

}  // namespace LongRunBenchmarks

class TLongRunLane;

// Class-level answers of the long runs; tests choose other logs.
class TLongRunBenchmarkClass : public TBenchmarkClass {
 public:
  std::string GetBenchmarkDescription() const override;
  double GetSpeedWeight() const override { return 0.5; }
  bool IsDefaultBenchmark() const override { return false; }
  TBenchmarkCategory GetCategory() const override { return bmLongRuns; }
  // Threads playing at once, each with a pool of its own.
  virtual int GetThreadCount() const { return 1; }
  // The logs played in turn (names as the replays look them up).
  virtual std::vector<std::string> GetLogNames() const { return LongRunBenchmarks::RecordedLogNames(); }
};

class TLongRunBenchmark : public TQuillbarDEVazezmark {
 public:
  explicit TLongRunBenchmark(const TBenchmarkClass& benchmarkClass);
  ~TLongRunBenchmark() override;

  std::int32_t GetUsageBaseline() override;
  void RunBenchmark() override;
  // The survivors' bytes when the span ended; they are freed with the instance.
  std::optional<TOwnLiveBytes> OwnLiveBytes() const override;

  // Passes played in the last run, by all threads together.
  std::int64_t PassesPlayed() const { return passes_.load(std::memory_order_relaxed); }
  const TLongRunBenchmarkClass& LongRunClass() const {
    return static_cast<const TLongRunBenchmarkClass&>(ClassType());
  }

 private:
  std::vector<TString> logs_;
  std::vector<TLongRunLane*> lanes_;
  double minutes_ = 0;
  std::atomic<std::int64_t> passes_{0};
};

class TLongRunSingleThread : public TLongRunBenchmark {
 public:
  using TLongRunBenchmark::TLongRunBenchmark;
  static const TBenchmarkClass& Class();
};

class TLongRunEightThreads : public TLongRunBenchmark {
 public:
  using TLongRunBenchmark::TLongRunBenchmark;
  static const TBenchmarkClass& Class();
};
