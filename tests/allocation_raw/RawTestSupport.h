// What the raw-performance and database-workload tests share: a benchmark that counts
// its peak samples, a database descriptor with chosen counts, and a traffic table that
// knows when the self-freeing database workers have made their last call.
#pragma once
#include <array>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "benchmarks/allocation/OrvelDBBenchmarkUnit.h"
#include "tests/support/CountingTraffic.h"

namespace RawTest {

// A benchmark of class TBench that counts its peak samples (each asks for the usage
// baseline) and notes, for the samples taken on the thread that created it, how many
// calls the table had seen.
template <class TBench>
class TCountingBenchmark : public TBench {
 public:
  template <class... TArgs>
  explicit TCountingBenchmark(const TCountingTraffic& traffic, TArgs&&... args)
      : TBench(std::forward<TArgs>(args)...), traffic_(traffic) {}
  std::int32_t GetUsageBaseline() override {
    Samples.fetch_add(1);
    if (std::this_thread::get_id() == creator_) SampledAt.push_back(traffic_.TotalCalls());
    return TBench::GetUsageBaseline();
  }
  std::atomic<int> Samples{0};
  std::vector<std::size_t> SampledAt;

 private:
  const TCountingTraffic& traffic_;
  const std::thread::id creator_ = std::this_thread::get_id();
};

// A database-workload descriptor with the worker count and iterations a test picks.
class TOrvelTestClass final : public TBenchmarkClassOf<TOrvelBenchmark, TOrvelBenchmarkClass> {
 public:
  TOrvelTestClass(std::int32_t threads, std::int32_t iterations) : threads_(threads), iterations_(iterations) {}
  std::int32_t GetThreadCount() const override { return threads_; }
  std::int32_t GetIterationCount() const override { return iterations_; }

 private:
  std::int32_t threads_, iterations_;
};

// Follows the blocks of the database workers' thread objects, allocated by the test's
// thread, and counts those that a worker has freed: its last call.
class TWorkerTraffic : public TCountingTraffic {
 public:
  using TCountingTraffic::TCountingTraffic;

  // Waits until n worker objects have been freed and their calls have left the
  // table; false after a minute.
  bool WaitForFreedWorkers(int n) const {
    return WaitUntil([this, n] { return freed_.load(std::memory_order_acquire) >= n; }, std::chrono::minutes(1));
  }

 protected:
  // Lock-free: workers call this on every call at once.
  void AfterCall(const TRequest& request, void* out) override {
    if (request.MainThread && request.Kind == TMMCallKind::Allocate && request.Size == sizeof(OrvelDB::TTestThread) &&
        out != nullptr) {
      workers_[created_.load(std::memory_order_relaxed)].store(out, std::memory_order_release);
      created_.fetch_add(1, std::memory_order_release);
    } else if (!request.MainThread && request.Kind == TMMCallKind::Free) {
      const int created = created_.load(std::memory_order_acquire);
      for (int i = 0; i < created; ++i) {
        // Cleared, so that a later block at the same address does not count again.
        void* expected = request.In;
        if (workers_[i].compare_exchange_strong(expected, nullptr, std::memory_order_acq_rel)) {
          freed_.fetch_add(1, std::memory_order_release);  // the worker's last call
          break;
        }
      }
    }
  }

 private:
  std::array<std::atomic<void*>, 64> workers_{};  // up to 64 workers
  std::atomic<int> created_{0};
  std::atomic<int> freed_{0};
};

// The error's message, or "" for none.
inline std::string MessageOf(const std::exception_ptr& error) {
  if (!error) return "";
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return e.what();
  }
}

template <class E>
bool Raised(const std::exception_ptr& error) {
  if (!error) return false;
  try {
    std::rethrow_exception(error);
  } catch (const E&) {
    return true;
  } catch (...) {
    return false;
  }
}

// Runs the benchmark and returns the error that ended the run, if any.
template <class TBench>
std::exception_ptr RunCatching(TBench& benchmark) {
  try {
    benchmark.RunBenchmark();
  } catch (...) {
    return std::current_exception();
  }
  return nullptr;
}

}  // namespace RawTest
