// Support of the sort and MemFree tests: an entry-point table that fills new bytes
// with a mark, follows the live blocks, lets a test look at a block before it is
// resized or freed and refuses the requests a test picks; and a benchmark whose usage
// samples are noted.
#pragma once
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <vector>

#include "framework/BenchmarkClassUnit.h"
#include "tests/support/RecordingMemoryManager.h"

namespace SortTest {

// The quicksorts' list object: its class pointer and item array, then count and
// capacity as 32-bit integers (24 bytes).
constexpr NativeUInt ListObjectSize = 2 * sizeof(void*) + 2 * 4;

// Every byte that a block gets without the program writing it.
constexpr unsigned char FreshMark = 0xA5;

// Resizes always move the block, so that the bytes beyond the old size are marked too.
class TTrackingManager : public TRecordingMemoryManager {
 public:
  // Called with the block and its size before it is resized or freed, on the caller's
  // thread; calls of all threads are serialised.
  std::function<void(const void* block, NativeUInt size)> BeforeResize, BeforeFree;
  // Called with the block handed out by an allocation or a resize.
  std::function<void(const void* block, NativeUInt size)> AfterAllocate, AfterResize;
  // Called before each allocation or resize with its kind and size: true refuses it.
  std::function<bool(TMMCallKind kind, NativeUInt size)> Refuse;

  // Blocks handed out and not freed.
  std::size_t LiveBlocks() const;

  void* DoAllocate(NativeUInt size) override;
  int DoFree(void* p) override;
  void* DoResize(void* p, NativeUInt size) override;

 private:
  mutable std::mutex mutex_;
  std::map<const void*, NativeUInt> live_;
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
