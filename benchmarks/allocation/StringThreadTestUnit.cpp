#include "benchmarks/allocation/StringThreadTestUnit.h"

#include <mutex>

#include "framework/DynamicArray.h"
#include "framework/ManagedString.h"
#include "platform/Clock.h"
#include "platform/Errors.h"

namespace StringThreadTestUnit {

// ---- the shared thread state ----

std::atomic<std::int32_t> RunningThreadCount{0};
std::atomic<bool> AllThreadsFinished{false};
std::atomic<bool> TooManyThreads{false};
std::atomic<bool> ErrorOccurred{false};
std::atomic<bool> ValidationFailed{false};

namespace {

std::mutex StateLock;

}  // namespace

void ResetThreadState() {
  std::lock_guard<std::mutex> lock(StateLock);
  RunningThreadCount.store(0);
  AllThreadsFinished.store(false);
  TooManyThreads.store(false);
  ErrorOccurred.store(false);
  ValidationFailed.store(false);
}

void ThreadStarted() {
  std::lock_guard<std::mutex> lock(StateLock);
  const std::int32_t old = RunningThreadCount.fetch_add(1);
  AllThreadsFinished.store(false);
  TooManyThreads.store(old > RunningThreadLimit);
}

void ThreadFinished() {
  std::lock_guard<std::mutex> lock(StateLock);
  const std::int32_t old = RunningThreadCount.fetch_add(-1);
  TooManyThreads.store(old > RunningThreadLimit);
  AllThreadsFinished.store(old == 1);
}

void CheckThreadErrors() {
  if (ErrorOccurred.load()) throw EQuillbarError("TestThread failed with an Error");
  if (ValidationFailed.load()) throw EQuillbarError("TestThread failed Validation");
}

// ---- the string work ----

namespace {

// Character k of the string at array position i: seeds 1 .. 250, each followed by
// the next two values in turn.
char PatternChar(NativeInt i, NativeInt k) { return static_cast<char>(i % 250 + 1 + k % 3); }

bool HoldsPattern(const TString& s, NativeInt i, NativeInt length) {
  for (NativeInt k = 0; k < length; ++k)
    if (s[k] != PatternChar(i, k)) return false;
  return true;
}

// Checks the strings (when validating) and empties them, last position first; stops
// at the first wrong character.
bool CheckAndEmpty(TDynArray<TString>& a, TDynArray<TString>& b, bool validate) {
  for (NativeInt i = a.High(); i >= 0; --i) {
    if (validate) {
      const NativeInt shorter = a[i].Length() < b[i].Length() ? a[i].Length() : b[i].Length();
      if (!HoldsPattern(a[i], i, a[i].Length()) || !HoldsPattern(b[i], i, shorter)) return false;
    }
    b[i].Release();
    a[i].Release();
  }
  return true;
}

}  // namespace

bool DoStringWork(std::int32_t stringCount, std::int32_t stringLength, bool validate) {
  // An error leaves the arrays to their destructors, which release what they hold.
  TDynArray<TString> a;
  TDynArray<TString> b;
  a.SetLength(stringCount);
  b.SetLength(stringCount);
  for (NativeInt i = 0; i < stringCount; ++i) {
    a[i].SetLength(stringLength);
    if (validate)
      for (NativeInt k = 0; k < stringLength; ++k) a[i][k] = PatternChar(i, k);
  }
  for (NativeInt i = stringCount - 1; i >= 0; --i) b[i].Assign(a[i]);
  // Each string is shared, so the cut makes a new one of the first half.
  for (NativeInt i = 0; i < stringCount; ++i) b[i].SetLength(stringLength / 2);
  const bool valid = CheckAndEmpty(a, b, validate);
  a.Clear();
  b.Clear();
  return valid;
}

// ---- the string worker ----

TStringThread::TStringThread(std::int32_t repetitions, std::int32_t stringCount, std::int32_t stringLength,
                             bool validate)
    : TThread(false),
      Repetitions(repetitions),
      StringCount(stringCount),
      StringLength(stringLength),
      Validate(validate) {
  FreeOnTerminate = true;
  ThreadStarted();
}

TStringThread::~TStringThread() {
  if (!Started()) ThreadFinished();
}

void TStringThread::Execute() {
  try {
    for (std::int32_t r = 0; r < Repetitions; ++r)
      if (!DoStringWork(StringCount, StringLength, Validate)) ValidationFailed.store(true);
  } catch (...) {
    ErrorOccurred.store(true);
  }
  ThreadFinished();
}

namespace {

// Runs a benchmark's plan of worker starts. When a worker cannot be started the plan
// ends there, and its error goes on once the workers already running have finished,
// so that none of them outlives the run.
template <class TPlan>
void RunWorkerPlan(TPlan plan) {
  try {
    plan();
  } catch (...) {
    while (RunningThreadCount.load() != 0) Sleep(10);
    throw;
  }
}

}  // namespace

}  // namespace StringThreadTestUnit

using namespace StringThreadTestUnit;

// ---- the benchmarks ----

void TStringThreadTest::RunBenchmark() {
  TQuillbarDEVazezmark::RunBenchmark();
  ResetThreadState();
  RunWorkerPlan([] {
    for (int wave = 0; wave < 4; ++wave) {
      for (int i = 0; i < 8; ++i) NewThread<TStringThread>(25, 2000, 4096, false);
      while (!AllThreadsFinished.load()) Sleep(10);
    }
  });
  UpdatePeakUsage();
  CheckThreadErrors();
}

void TManyThreadsTest::RunBenchmark() {
  TQuillbarDEVazezmark::RunBenchmark();
  ResetThreadState();
  RunWorkerPlan([] {
    // The first 300 start without any limit.
    for (int i = 0; i < 100; ++i) {
      NewThread<TStringThread>(1000, 10, 512, false);
      NewThread<TStringThread>(10, 2, 4096, false);
      NewThread<TStringThread>(10, 2, 1048576, false);
    }
    for (int i = 0; i < 500; ++i) {
      NewThread<TStringThread>(100, 1, 512, false);
      NewThread<TStringThread>(100, 100, 512, false);
      NewThread<TStringThread>(100, 1, 512, false);
      while (TooManyThreads.load()) Sleep(1);
    }
    while (!AllThreadsFinished.load()) Sleep(50);
  });
  UpdatePeakUsage();
  CheckThreadErrors();
}

// ---- class-level answers ----

QUILLBAR_BENCHMARK_ANSWERS(
    TStringThreadTest, .Name = "StringThreadTest", .Category = bmMultiThreadRealloc, .SpeedWeight = 0.8,
    .Description = "A benchmark that does string manipulations concurrently in 8 different threads");

QUILLBAR_BENCHMARK_ANSWERS(
    TManyThreadsTest, .Name = "ManyShortLivedThreads", .Category = bmMultiThreadRealloc, .SpeedWeight = 0.8,
    .Description =
        "A benchmark that has many temporary threads, each doing a little string processing. "
        "This test exposes possible multithreading issues in a memory manager and large per-thread "
        "memory requirements.");
