// What the mix tests share: a probe that notes when a benchmark samples its peak, and
// the sizes of the mix's tables.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/CountingTraffic.h"

namespace MixTest {

constexpr std::size_t SingleTable = 75000;
constexpr std::size_t SinglePasses = 100;
constexpr std::size_t WorkerTable = 2500;
constexpr std::size_t Workers = 10;

// A table whose resizes can be made to always move the block.
class THookedTraffic : public TCountingTraffic {
 public:
  using TCountingTraffic::TCountingTraffic;
  bool MovingResize = false;

 protected:
  void* Substitute(const TRequest& request) override {
    return MovingResize && request.Kind == TMMCallKind::Resize ? std::malloc(request.Size) : nullptr;
  }
};

// A benchmark of class TBench that notes how many calls the table had seen at each
// peak sample (every sample asks for the usage baseline).
template <class TBench>
class TSampledBenchmark : public TBench {
 public:
  explicit TSampledBenchmark(const TCountingTraffic& traffic) : TBench(TBench::Class()), traffic_(traffic) {}
  std::int32_t GetUsageBaseline() override {
    SampledAt.push_back(traffic_.TotalCalls());
    return TBench::GetUsageBaseline();
  }
  std::vector<std::size_t> SampledAt;

 private:
  const TCountingTraffic& traffic_;
};

// What a run left behind: the samples, and the error that ended it.
struct TRunOutcome {
  std::vector<std::size_t> SampledAt;
  std::exception_ptr Error;
  // The error's message, or "" when the run succeeded.
  std::string Message() const {
    if (!Error) return "";
    try {
      std::rethrow_exception(Error);
    } catch (const std::exception& e) {
      return e.what();
    }
  }
  template <class E>
  bool Raised() const {
    if (!Error) return false;
    try {
      std::rethrow_exception(Error);
    } catch (const E&) {
      return true;
    } catch (...) {
      return false;
    }
  }
};

// Creates a sampled TBench, runs it against the traffic and destroys it.
template <class TBench>
TRunOutcome RunSampled(TCountingTraffic& traffic) {
  TRunOutcome outcome;
  {
    TSampledBenchmark<TBench> bench(traffic);
    try {
      bench.RunBenchmark();
    } catch (...) {
      outcome.Error = std::current_exception();
    }
    outcome.SampledAt = bench.SampledAt;
  }
  return outcome;
}

// The range that the mixed size rule draws from at a table position.
inline std::size_t MixedRangeAt(std::size_t position) {
  if (position % 2 == 1) return 64;
  if (position % 16 != 0) return 1024;
  if (position % 256 != 0) return 4096;
  return 262144;
}

}  // namespace MixTest
