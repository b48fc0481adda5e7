/*
 * Runs TThread bodies on POSIX threads and provides waits for their ends and a bounded semaphore.
 * Launch hands a start record to ThreadProc, which frees it, runs Execute, marks the object
 * finished under endedMutex and wakes the waiters on endedSignal. Join and WaitFor share started_
 * and joined_, so that a thread already joined is not joined again. Priorities become nice values
 * set per kernel thread.
 */
#include "platform/Thread.h"

#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <ctime>
#include <mutex>

#include "platform/AddressSpace.h"
#include "platform/Errors.h"

namespace {

// Signalled whenever any thread's body ends; wait-for-any sleeps on it.
std::mutex endedMutex;
std::condition_variable endedSignal;

struct TThreadStartRecord {
  void* (*Proc)(void*);
  TThread* Thread;
};

// Added to ProcessNice: from 5, Higher gives 0, and Idle gives 24, which the kernel limits to 19.
int NiceValue(TThreadPriority priority) {
  switch (priority) {
    case TThreadPriority::Idle: return 19;
    case TThreadPriority::Lowest: return 10;
    case TThreadPriority::Lower: return 5;
    case TThreadPriority::Normal: return 0;
    case TThreadPriority::Higher: return -5;
    case TThreadPriority::Highest: return -10;
    case TThreadPriority::TimeCritical: return -20;
  }
  return 0;
}

// Priorities are relative to the nice value the process started with.
const int ProcessNice = getpriority(PRIO_PROCESS, 0);

void SetNice(int tid, TThreadPriority priority) {
  // Linux gives every thread its own nice value; refusal leaves the thread as it is.
  (void)setpriority(PRIO_PROCESS, static_cast<id_t>(tid), ProcessNice + NiceValue(priority));
}

}  // namespace

int CurrentThreadId() { return static_cast<int>(syscall(SYS_gettid)); }

void SetCurrentThreadPriority(TThreadPriority priority) { SetNice(CurrentThreadId(), priority); }

TThread::TThread(bool createSuspended) : createSuspended_(createSuspended) {}

void TThread::Join() {
  if (!started_ || joined_) return;
  // Reached when ThreadProc deletes its own object: a thread cannot join itself, so it detaches.
  if (pthread_equal(handle_, pthread_self())) {
    pthread_detach(handle_);  // freeing itself at the end of its body
  } else {
    pthread_join(handle_, nullptr);
  }
  joined_ = true;
}

TThread::~TThread() { Join(); }

void TThread::operator delete(TThread* thread, std::destroying_delete_t) {
  // Execute may use fields of the derived class, so the body must end before any destructor runs;
  // the destructor's own Join then finds joined_ set.
  thread->Join();
  // The block starts at the complete object, whose type can only be asked for before it is
  // destroyed.
  void* block = dynamic_cast<void*>(thread);
  thread->~TThread();
  FreeMem(block);
}

void TThread::AfterConstruction() {
  if (!createSuspended_) Launch();
}

void TThread::Resume() {
  if (!started_) Launch();
}

void TThread::Launch() {
  auto* record = static_cast<TThreadStartRecord*>(GetMem(sizeof(TThreadStartRecord)));
  record->Proc = &TThread::ThreadProc;
  record->Thread = this;
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, StackSize);
  // Set before the thread exists: a body that frees its object needs started_ in Join, and the
  // object may be gone once pthread_create returns. On success only locals are touched after it.
  started_ = true;
  int error = pthread_create(&handle_, &attr, record->Proc, record);
  pthread_attr_destroy(&attr);
  if (error != 0) {
    started_ = false;
    FreeMem(record);
    throw EOSError(error);
  }
}

void* TThread::ThreadProc(void* startRecord) {
  auto* record = static_cast<TThreadStartRecord*>(startRecord);
  TThread* self = record->Thread;
  FreeMem(record);
  self->tid_.store(CurrentThreadId(), std::memory_order_release);
  self->ApplyPriority();
  try {
    self->Execute();
  } catch (...) {
    // An exception leaving the thread's function would end the process.
    self->fatalException_ = std::current_exception();
  }
  ReleaseThreadMemorySampler();
  const bool freeItself = self->FreeOnTerminate;
  {
    // The lock closes the gap between a waiter's check and its sleep; without it the wake-up could
    // be missed.
    std::lock_guard<std::mutex> lock(endedMutex);
    self->finished_.store(true, std::memory_order_release);
  }
  endedSignal.notify_all();
  if (freeItself) delete self;
  return nullptr;
}

// A new thread inherits its creator's nice value, which may be raised at that moment.
void TThread::ApplyPriority() { SetNice(tid_.load(std::memory_order_acquire), priority_); }

void TThread::SetPriority(TThreadPriority priority) {
  priority_ = priority;
  int tid = tid_.load(std::memory_order_acquire);
  if (tid != 0) SetNice(tid, priority);
}

int TThread::WaitFor() {
  if (!started_) throw EOSError(EINVAL, "Cannot wait for a thread that was never started");
  if (!joined_) {
    int error = pthread_join(handle_, nullptr);
    if (error != 0) throw EOSError(error);
    joined_ = true;
  }
  return returnValue_;
}

int WaitForAnyThread(TThread* const* threads, int count, std::uint32_t timeoutMs) {
  auto anyEnded = [&]() {
    for (int i = 0; i < count; ++i)
      if (threads[i] != nullptr && threads[i]->Finished()) return i;
    return -1;
  };
  std::unique_lock<std::mutex> lock(endedMutex);
  if (timeoutMs == INFINITE) {
    int index;
    endedSignal.wait(lock, [&] { return (index = anyEnded()) >= 0; });
    return index;
  }
  int index = -1;
  // When the time runs out, the last check has left index at -1; a timeout of 0 checks without
  // sleeping.
  endedSignal.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                       [&] { return (index = anyEnded()) >= 0; });
  return index;
}

bool WaitForThreadEnds(std::uint32_t timeoutMs, bool (*done)(const void* context), const void* context) {
  std::unique_lock<std::mutex> lock(endedMutex);
  // done runs with endedMutex held, so it must not call a wait that takes it too.
  return endedSignal.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return done(context); });
}

TSemaphore::TSemaphore(int initialCount, int maximumCount) : maximum_(maximumCount) {
  if (sem_init(&semaphore_, 0, static_cast<unsigned>(initialCount)) != 0) throw EOSError(errno);
}

TSemaphore::~TSemaphore() { sem_destroy(&semaphore_); }

bool TSemaphore::Release(int count) {
  if (count < 1) return false;
  // One release at a time: waits only lower the count, so the count read stays an
  // upper bound until the posts and two releases cannot both pass the maximum.
  const std::lock_guard<std::mutex> lock(releaseMutex_);
  int value = 0;
  sem_getvalue(&semaphore_, &value);
  // With a maximum of 5 and a value of 3, 2 more fit and 3 are refused whole.
  if (value + count > maximum_) return false;
  for (int i = 0; i < count; ++i) sem_post(&semaphore_);
  return true;
}

void TSemaphore::Wait() {
  while (sem_wait(&semaphore_) != 0)
    if (errno != EINTR) throw EOSError(errno);
}

bool TSemaphore::Wait(std::uint32_t timeoutMs) {
  // The monotonic clock: setting the system's clock moves no timeout.
  timespec deadline;
  clock_gettime(CLOCK_MONOTONIC, &deadline);
  deadline.tv_sec += timeoutMs / 1000;
  deadline.tv_nsec += static_cast<long>(timeoutMs % 1000) * 1000000;
  // Carries into seconds: 2500 ms from 700000000 ns gives 1200000000, so 3 s and 200000000 ns.
  if (deadline.tv_nsec >= 1000000000) {
    deadline.tv_sec += 1;
    deadline.tv_nsec -= 1000000000;
  }
  // The deadline is absolute, so a retry after a signal does not extend the wait.
  while (sem_clockwait(&semaphore_, CLOCK_MONOTONIC, &deadline) != 0) {
    if (errno == ETIMEDOUT) return false;
    if (errno != EINTR) throw EOSError(errno);
  }
  return true;
}
