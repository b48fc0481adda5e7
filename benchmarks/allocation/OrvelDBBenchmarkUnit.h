// The database workload: worker threads that each run three phases (raw blocks, small
// objects, short strings), keeping up to 2,047 live items that they add and remove at
// random. The four registered classes differ only in the number of workers and the
// iterations per worker.
#pragma once
#include <atomic>
#include <cstdint>
#include <exception>

#include "framework/BenchmarkClassUnit.h"
#include "framework/ManagedString.h"
#include "platform/Thread.h"

// The database workload's descriptors append the worker count and the iterations per
// worker; the display name is built from the worker count.
class TOrvelBenchmarkClass : public TBenchmarkClass {
 public:
  std::string GetBenchmarkName() const override;
  std::string GetBenchmarkDescription() const override;
  double GetRelativeWeight() const override { return 0.5; }
  TBenchmarkCategory GetCategory() const override { return bmMultiThreadRealloc; }
  virtual std::int32_t GetThreadCount() const = 0;
  virtual std::int32_t GetIterationCount() const { return 1000000; }
};

class TOrvelBenchmark : public TQuillbarDEVazezmark {
 public:
  explicit TOrvelBenchmark(const TOrvelBenchmarkClass& benchmarkClass);

  // Starts the workers and waits until each has released the semaphore. A worker
  // releases it also when its work failed; the first such error becomes the run's
  // error once every started worker has released it.
  void RunBenchmark() override;

  // The class-level answers of this instance's class.
  std::int32_t GetThreadCount() const { return orvelClass_.GetThreadCount(); }
  std::int32_t GetIterationCount() const { return orvelClass_.GetIterationCount(); }

  // Notes the error that ended a worker's work; the first one is kept.
  void WorkerFailed(std::exception_ptr error);

  TSemaphore Semaphore{0, 9999};

 private:
  const TOrvelBenchmarkClass& orvelClass_;
  std::atomic<bool> workerFailed_{false};
  std::exception_ptr workerError_;
};

class TOrvelBenchmark1Thread : public TOrvelBenchmark {
 public:
  using TOrvelBenchmark::TOrvelBenchmark;
  static const TOrvelBenchmarkClass& Class();
};

class TOrvelBenchmark2Threads : public TOrvelBenchmark {
 public:
  using TOrvelBenchmark::TOrvelBenchmark;
  static const TOrvelBenchmarkClass& Class();
};

class TOrvelBenchmark4Threads : public TOrvelBenchmark {
 public:
  using TOrvelBenchmark::TOrvelBenchmark;
  static const TOrvelBenchmarkClass& Class();
};

class TOrvelBenchmark8Threads : public TOrvelBenchmark {
 public:
  using TOrvelBenchmark::TOrvelBenchmark;
  static const TOrvelBenchmarkClass& Class();
};

namespace OrvelDB {

constexpr std::int32_t ObjectKindCount = 7;
constexpr std::int32_t ListSlots = 2048;  // the range of the drawn item to delete

// An object of the kind with this index (string list, root object, pointer list, bit
// set, collection item, collection, abstract stream): one zero-filled block of the
// kind's instance size, which its destruction frees and nothing else.
TObject* CreateObjectOfKind(std::int32_t kind);

// The phases of a worker, each GetIterationCount + 1 steps. A phase that fails
// releases what its list holds, then the list, before the error goes on.
void RunRawBlockPhase(TOrvelBenchmark& benchmark);
void RunSmallObjectPhase(TOrvelBenchmark& benchmark);
void RunShortStringPhase(TOrvelBenchmark& benchmark, TString& text);

// A worker: runs as soon as it is constructed and frees itself when its body has
// returned. It releases the benchmark's semaphore once, as its last use of it.
class TTestThread final : public TThread {
 public:
  explicit TTestThread(TOrvelBenchmark* benchmark);
  TOrvelBenchmark* Benchmark;

 protected:
  void Execute() override;
};

}  // namespace OrvelDB
