// Support of the floating-point, Move and FillChar tests: an entry-point table that
// logs every call with the thread that made it, follows the live blocks, lets a test
// look at a block before it is resized or freed and refuses the requests a test
// picks; and a benchmark whose usage samples are noted.
#pragma once
#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "framework/BenchmarkClassUnit.h"
#include "tests/support/RecordingMemoryManager.h"

namespace AccessTest {

class TAccessTraffic : public TRecordingMemoryManager {
 public:
  struct TCall {
    TMMCallKind Kind;
    NativeUInt Size;  // 0 for a free
    void* In;         // block passed in (free, resize)
    void* Out;        // block handed out, null when refused
    int Thread;       // 0: the table's own thread; then 1, 2, ... by first call
    int Owner;        // the thread that allocated In (free, resize), else Thread
  };
  // Where a usage sample fell: on which thread, after how many calls, and how many
  // blocks that thread held then.
  struct TPoint {
    int Thread;
    std::size_t CallsBefore;
    std::size_t LiveOfThread;
  };

  TAccessTraffic();

  std::vector<TCall> Log() const;
  // The calls of the worker threads on blocks of their own: their work, without the
  // free of the start record that their creator allocated.
  std::vector<TCall> WorkerCalls() const;
  std::size_t LiveBlocks() const;
  TPoint Here() const;

  // Called with a request before it is served (Out still null): true refuses it.
  std::function<bool(const TCall&)> Refuse;
  // Called with a live block and its size before it is resized or freed.
  std::function<void(const void* block, NativeUInt size)> BeforeResize, BeforeFree;

  void* DoAllocate(NativeUInt size) override;
  int DoFree(void* p) override;
  void* DoResize(void* p, NativeUInt size) override;
  void* DoAllocateZeroed(NativeUInt size) override;

 private:
  struct TBlock {
    NativeUInt Size;
    int Owner;
  };
  int ThreadLocked() const;
  void* Serve(TMMCallKind kind, void* in, NativeUInt size);

  const std::thread::id mainThread_;
  mutable std::mutex mutex_;
  mutable std::map<std::thread::id, int> threads_;
  std::map<const void*, TBlock> live_;
  std::vector<TCall> log_;
};

// How many of the calls are of this kind.
std::size_t CountOf(const std::vector<TAccessTraffic::TCall>& calls, TMMCallKind kind);

// A benchmark of class TBench whose usage samples are noted (UpdatePeakUsage asks for
// the baseline once per sample).
template <class TBench>
class TSampled : public TBench {
 public:
  explicit TSampled(const TAccessTraffic& traffic) : TBench(TBench::Class()), traffic_(traffic) {}
  std::int32_t GetUsageBaseline() override {
    const TAccessTraffic::TPoint point = traffic_.Here();
    {
      std::lock_guard<std::mutex> lock(mutex_);
      samples_.push_back(point);
    }
    return TBench::GetUsageBaseline();
  }
  std::vector<TAccessTraffic::TPoint> Samples() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return samples_;
  }

 private:
  const TAccessTraffic& traffic_;
  mutable std::mutex mutex_;
  std::vector<TAccessTraffic::TPoint> samples_;
};

// What a run left behind: its samples and the error that ended it.
struct TRunOutcome {
  std::vector<TAccessTraffic::TPoint> Samples;
  std::exception_ptr Error;
  // The error's message, or "" when the run succeeded.
  std::string Message() const;
};

// Creates a sampled TBench, runs it against the traffic and destroys it.
template <class TBench>
TRunOutcome RunSampled(const TAccessTraffic& traffic) {
  TRunOutcome outcome;
  TSampled<TBench> bench(traffic);
  try {
    bench.RunBenchmark();
  } catch (...) {
    outcome.Error = std::current_exception();
  }
  outcome.Samples = bench.Samples();
  return outcome;
}

}  // namespace AccessTest
