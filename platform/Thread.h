// The threading base class of all worker threads, waits over threads, the calling
// thread's priority, and a counting semaphore.
#pragma once
#include <semaphore.h>

#include <atomic>
#include <cstdint>
#include <exception>
#include <mutex>
#include <new>
#include <pthread.h>
#include <utility>

#include "platform/Object.h"

enum class TThreadPriority { Idle, Lowest, Lower, Normal, Higher, Highest, TimeCritical };

constexpr std::uint32_t INFINITE = 0xFFFFFFFFu;

// A thread whose body is the overridden Execute. Created suspended, it starts on
// Resume; created running, it starts when construction is complete (NewThread below).
// Starting it requests a start record through GetMem, which the new thread frees
// before its body runs. Either it frees itself when its body has returned
// (FreeOnTerminate), or its creator waits for it and destroys it; destroying waits
// for the body to end. Stacks are 1 MiB.
class TThread : public TObject {
 public:
  explicit TThread(bool createSuspended);
  ~TThread() override;

  // Deleting a thread first waits for its body, while the object is still whole,
  // then destroys it and frees its block.
  void operator delete(TThread* thread, std::destroying_delete_t);
  // Frees the block when a constructor throws (no object to wait for then).
  void operator delete(void* block) { FreeMem(block); }

  // Starts a suspended thread; a thread that runs already is left alone.
  void Resume();
  void Start() { Resume(); }

  // Waits for the body to end and returns ReturnValue; raises the system's error
  // when the wait itself fails.
  int WaitFor();

  bool Finished() const { return finished_.load(std::memory_order_acquire); }
  bool Started() const { return started_; }

  bool FreeOnTerminate = false;

  void SetPriority(TThreadPriority priority);
  // The priority last set: for the tests that check what a benchmark asked for.
  TThreadPriority PriorityForTests() const { return priority_; }

  int ReturnValue() const { return returnValue_; }

  // The error that ended the body, if any.
  std::exception_ptr FatalException() const { return fatalException_; }

  // Starts the thread unless it was created suspended; NewThread calls it.
  void AfterConstruction();

  static constexpr std::size_t StackSize = 1 << 20;

 protected:
  virtual void Execute() = 0;
  void SetReturnValue(int value) { returnValue_ = value; }

 private:
  static void* ThreadProc(void* startRecord);
  void Launch();
  void ApplyPriority();
  void Join();

  pthread_t handle_{};
  std::atomic<int> tid_{0};
  bool createSuspended_;
  bool started_ = false;
  bool joined_ = false;
  std::atomic<bool> finished_{false};
  TThreadPriority priority_ = TThreadPriority::Normal;
  int returnValue_ = 0;
  std::exception_ptr fatalException_;
};

// Creates a thread object and, unless it was created suspended, starts it once its
// construction is complete.
template <class T, class... Args>
T* NewThread(Args&&... args) {
  T* thread = new T(std::forward<Args>(args)...);
  try {
    thread->AfterConstruction();
  } catch (...) {
    delete thread;  // never started: nothing to wait for
    throw;
  }
  return thread;
}

// Waits until one of the threads has ended; returns its index, or -1 when the
// timeout ran out first. Ended threads count at once, like signalled handles.
int WaitForAnyThread(TThread* const* threads, int count, std::uint32_t timeoutMs = INFINITE);

// Waits at most timeoutMs until done(context) holds, checking it again whenever a
// thread's body ends; returns whether it holds. Allocates nothing.
bool WaitForThreadEnds(std::uint32_t timeoutMs, bool (*done)(const void* context), const void* context);

// Best effort: a refused change (no right to raise the priority) is ignored.
void SetCurrentThreadPriority(TThreadPriority priority);

// The calling thread runs above normal while the guard lives, and normal after it.
class TRaisedThreadPriority {
 public:
  TRaisedThreadPriority() { SetCurrentThreadPriority(TThreadPriority::Higher); }
  ~TRaisedThreadPriority() { SetCurrentThreadPriority(TThreadPriority::Normal); }
  TRaisedThreadPriority(const TRaisedThreadPriority&) = delete;
  TRaisedThreadPriority& operator=(const TRaisedThreadPriority&) = delete;
};

// Kernel thread id of the calling thread.
int CurrentThreadId();

// A counting semaphore with a maximum count; allocates nothing.
class TSemaphore {
 public:
  TSemaphore(int initialCount, int maximumCount);
  ~TSemaphore();
  TSemaphore(const TSemaphore&) = delete;
  TSemaphore& operator=(const TSemaphore&) = delete;

  // Raises the count by count; false when that would pass the maximum.
  bool Release(int count = 1);
  // Waits without time limit until the count is above 0, then lowers it.
  void Wait();
  // Waits at most timeoutMs; false when the time ran out.
  bool Wait(std::uint32_t timeoutMs);

 private:
  sem_t semaphore_;
  int maximum_;
  std::mutex releaseMutex_;
};
