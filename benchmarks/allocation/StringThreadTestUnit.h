// The string thread benchmarks: waves of string workers, and many short-lived ones
// started under a limit of running workers. The workers report through a small
// process-wide state that the benchmark thread polls.
#pragma once
#include <atomic>
#include <cstdint>

#include "framework/BenchmarkClassUnit.h"
#include "platform/Thread.h"

QUILLBAR_BENCHMARK(TStringThreadTest);
QUILLBAR_BENCHMARK(TManyThreadsTest);

namespace StringThreadTestUnit {

// ---- the shared thread state ----

// More running workers than this make TooManyThreads true.
constexpr std::int32_t RunningThreadLimit = 1250;

// String workers constructed and not yet finished.
extern std::atomic<std::int32_t> RunningThreadCount;
extern std::atomic<bool> AllThreadsFinished;
extern std::atomic<bool> TooManyThreads;
extern std::atomic<bool> ErrorOccurred;
extern std::atomic<bool> ValidationFailed;

void ResetThreadState();
// A start or a finish: the count change and its flag stores form one step under a
// lock, so that a late store cannot overwrite what a later start or finish set.
void ThreadStarted();
void ThreadFinished();
// Raises "TestThread failed with an Error", else "TestThread failed Validation".
void CheckThreadErrors();

// ---- the string worker ----

// One repetition of the string work on stringCount strings of stringLength
// characters, each shared and then cut to half its length; false when validation
// found a wrong character.
bool DoStringWork(std::int32_t stringCount, std::int32_t stringLength, bool validate);

// Counted running by its construction; started by NewThread, it runs on its own,
// counts itself finished, frees itself when its body has returned, and is known to
// the benchmark only through the shared state. A worker destroyed without having
// started (its start failed) counts itself finished then.
class TStringThread : public TThread {
 public:
  TStringThread(std::int32_t repetitions, std::int32_t stringCount, std::int32_t stringLength, bool validate);
  ~TStringThread() override;

  std::int32_t Repetitions;
  std::int32_t StringCount;
  std::int32_t StringLength;
  bool Validate;

 protected:
  void Execute() override;
};

}  // namespace StringThreadTestUnit
