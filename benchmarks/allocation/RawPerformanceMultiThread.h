// Raw performance on eight worker threads at once, each replacing strings in a ring
// of its own.
#pragma once
#include <cstdint>

#include "framework/BenchmarkClassUnit.h"
#include "platform/Thread.h"

class TRawPerformanceMultiThread : public TQuillbarDEVazezmark {
 public:
  using TQuillbarDEVazezmark::TQuillbarDEVazezmark;
  static constexpr int WorkerCount = 8;
  // Creates the workers suspended, resumes them together and destroys them in order
  // once each has ended. The first error of a worker, in creation order, becomes the
  // run's error after all of them have been destroyed.
  void RunBenchmark() override;
  static const TBenchmarkClass& Class();
};

namespace RawPerformanceMultiThread {

// A worker: four passes, each over an empty ring of 2,039 strings on its own stack.
class TRawPerformanceThread final : public TThread {
 public:
  static constexpr int Passes = 4;
  static constexpr std::uint32_t StepsPerPass = 1024 * 1024;
  TRawPerformanceThread() : TThread(true) {}
  TRawPerformanceMultiThread* Benchmark = nullptr;

 protected:
  void Execute() override;
};

}  // namespace RawPerformanceMultiThread
