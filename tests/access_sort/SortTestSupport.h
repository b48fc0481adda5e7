// Support of the sort and MemFree tests: a counting table that fills new bytes with a
// mark and records every call, whose calls run one at a time; and a benchmark whose
// usage samples are noted.
#pragma once
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

#include "framework/BenchmarkClassUnit.h"
#include "tests/support/CountingTraffic.h"

namespace SortTest {

// The quicksorts' list object: its class pointer and item array, then count and
// capacity as 32-bit integers (24 bytes).
constexpr NativeUInt ListObjectSize = 2 * sizeof(void*) + 2 * 4;

// Every byte that a block gets without the program writing it.
constexpr unsigned char FreshMark = 0xA5;

// Resizes always move the block, so that the bytes beyond the old size are marked too.
// A free of a block not handed out fails; so does its resize, with null.
class TTrackingManager : public TCountingTraffic {
 public:
  TTrackingManager();
  // Called with the block and its size before it is resized or freed, on the caller's
  // thread.
  std::function<void(const void* block, NativeUInt size)> BeforeResize, BeforeFree;
  // Called with the block handed out by an allocation or a resize.
  std::function<void(const void* block, NativeUInt size)> AfterAllocate, AfterResize;

 protected:
  void* Substitute(const TRequest& request) override;
  void Releasing(const TRequest& request, const TBlock& block) override;
  void AfterCall(const TRequest& request, void* out) override;
};

// One usage sample: when, on which thread, after how many recorded calls.
struct TSample {
  std::chrono::steady_clock::time_point Time;
  int ThreadId;
  std::size_t CallsBefore;
};

// The samples of the TSampled benchmarks, and the table whose calls they count.
class TSampleLog {
 public:
  explicit TSampleLog(const TRecordingMemoryManager* calls = nullptr);
  ~TSampleLog();
  std::vector<TSample> Samples() const;
  void Note();

 private:
  const TRecordingMemoryManager* calls_;
  mutable std::mutex mutex_;
  std::vector<TSample> samples_;
};

// A benchmark whose usage samples go to the active TSampleLog (UpdatePeakUsage asks
// for the baseline once per sample).
void NoteSample();

template <class TBench>
class TSampled : public TBench {
 public:
  TSampled() : TBench(TBench::Class()) {}
  std::int32_t GetUsageBaseline() override {
    NoteSample();
    return TBench::GetUsageBaseline();
  }
};

// How many of the calls are of this kind.
std::size_t CountOf(const std::vector<TMMCall>& calls, TMMCallKind kind);

}  // namespace SortTest
