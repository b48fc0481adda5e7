// What the thread benchmark tests share: a benchmark that runs a probe at every peak
// sample, the run that catches the run's error, and a gate that holds threads.
#pragma once
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <string>

#include "framework/BenchmarkClassUnit.h"
#include "platform/Errors.h"

namespace ThreadTest {

// A benchmark of class TBench that counts its peak samples (every sample asks for
// the usage baseline) and runs OnSample at each.
template <class TBench>
class TProbedBenchmark : public TBench {
 public:
  TProbedBenchmark() : TBench(TBench::Class()) {}
  std::int32_t GetUsageBaseline() override {
    ++Samples;
    if (OnSample) OnSample();
    return TBench::GetUsageBaseline();
  }
  int Samples = 0;
  std::function<void()> OnSample;
};

// Runs the benchmark and returns the message of the error that ended the run, or ""
// when it succeeded.
inline std::string RunCatching(TQuillbarDEVazezmark& benchmark) {
  try {
    benchmark.RunBenchmark();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "";
}

// Threads wait at the gate until it has been opened a number of times.
class TGate {
 public:
  void WaitUntilOpened(int times) {
    std::unique_lock<std::mutex> lock(mutex_);
    opened_.wait(lock, [&] { return openings_ >= times; });
  }
  void Open(int times = 1) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      openings_ += times;
    }
    opened_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable opened_;
  int openings_ = 0;
};

}  // namespace ThreadTest
