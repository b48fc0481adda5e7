// Support of the floating-point, Move and FillChar tests: a counting table whose calls
// run one at a time, with the log of every call and the thread that made it, a look
// at a block before it is resized or freed and the requests a test refuses; and a
// benchmark whose usage samples are noted.
#pragma once
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "framework/BenchmarkClassUnit.h"
#include "tests/support/CountingTraffic.h"

namespace AccessTest {

class TAccessTraffic : public TCountingTraffic {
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
  // A free or resize of a block that was not handed out fails the test.
  ~TAccessTraffic() override;

  // Every call, in order.
  std::vector<TCall> Log() const;
  // The calls of the worker threads on blocks of their own: their work, without the
  // free of the start record that their creator allocated.
  std::vector<TCall> WorkerCalls() const;
  TPoint Here() const;

  // Called with a live block and its size before it is resized or freed.
  std::function<void(const void* block, NativeUInt size)> BeforeResize, BeforeFree;

  // One call at a time, so that the tests' hooks need no lock of their own.
  void* DoAllocate(NativeUInt size) override;
  int DoFree(void* p) override;
  void* DoResize(void* p, NativeUInt size) override;
  void* DoAllocateZeroed(NativeUInt size) override;

 protected:
  void Releasing(const TRequest& request, const TBlock& block) override;

 private:
  mutable std::mutex oneCall_;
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
