// The threading base class: start record traffic, suspended start, self-freeing,
// waits over threads, errors of the body.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <atomic>
#include <barrier>
#include <memory>
#include <thread>
#include <vector>

#include "platform/Clock.h"
#include "platform/Errors.h"
#include "platform/Thread.h"
#include "tests/support/RecordingMemoryManager.h"

namespace {

// Adds one to the test's counter when its body ends. The counter is a local of the test, so the
// thread must have ended or been deleted before the test returns.
class TCountingThread : public TThread {
 public:
  explicit TCountingThread(bool suspended, std::atomic<int>* runs, std::uint32_t sleepMs = 0)
      : TThread(suspended), runs_(runs), sleepMs_(sleepMs) {}

 protected:
  void Execute() override {
    // The sleep comes before the count, so a test that does not really wait for the body still
    // reads the old count.
    if (sleepMs_) Sleep(sleepMs_);
    runs_->fetch_add(1);
    SetReturnValue(42);
  }

 private:
  std::atomic<int>* runs_;
  std::uint32_t sleepMs_;
};

std::atomic<int> destroyedSelfFreeing{0};

// Counts its destructor calls in a global, since a thread that frees itself leaves no object to
// ask.
class TSelfFreeingThread : public TCountingThread {
 public:
  using TCountingThread::TCountingThread;
  ~TSelfFreeingThread() override { destroyedSelfFreeing.fetch_add(1); }
};

class TFailingThread : public TThread {
 public:
  TFailingThread() : TThread(true) {}

 protected:
  void Execute() override { throw EOutOfMemory(); }
};

}  // namespace

TEST(Thread, StartRecordIsRequestedAndFreedBeforeTheBody) {
  std::atomic<int> runs{0};
  // Set up before the thread is created, so that the thread object is the first allocation in the
  // record.
  TRecordingMemoryManager mm;
  auto* thread = NewThread<TCountingThread>(true, &runs);
  EXPECT_EQ(runs.load(), 0);
  thread->Resume();
  EXPECT_EQ(thread->WaitFor(), 42);
  delete thread;
  auto calls = mm.Calls();
  ASSERT_EQ(calls.size(), 4u);
  EXPECT_EQ(calls[0].Kind, TMMCallKind::Allocate);  // the thread object
  EXPECT_EQ(calls[0].Size, sizeof(TCountingThread));
  EXPECT_EQ(calls[1].Kind, TMMCallKind::Allocate);  // the start record
  // The start record is expected to take two pointers, 16 bytes where a pointer has 8.
  EXPECT_EQ(calls[1].Size, 2 * sizeof(void*));
  EXPECT_EQ(calls[2].Kind, TMMCallKind::Free);
  // Matching In with the earlier Out ties each free to its block: the start record goes first, the
  // thread object last, by the delete.
  EXPECT_EQ(calls[2].In, calls[1].Out);
  EXPECT_EQ(calls[3].Kind, TMMCallKind::Free);
  EXPECT_EQ(calls[3].In, calls[0].Out);
  EXPECT_EQ(runs.load(), 1);
}

TEST(Thread, CreatedRunningStartsAfterConstruction) {
  std::atomic<int> runs{0};
  auto* thread = NewThread<TCountingThread>(false, &runs);
  thread->WaitFor();
  EXPECT_EQ(runs.load(), 1);
  delete thread;
}

TEST(Thread, DestroyingWaitsForTheBody) {
  std::atomic<int> runs{0};
  auto* thread = NewThread<TCountingThread>(false, &runs, 100);
  // No WaitFor here: the delete itself has to last through the body's 100 ms sleep, or the count
  // would still be 0.
  delete thread;
  EXPECT_EQ(runs.load(), 1);
}

TEST(Thread, NeverStartedThreadIsDestroyedWithoutRunning) {
  std::atomic<int> runs{0};
  delete NewThread<TCountingThread>(true, &runs);
  EXPECT_EQ(runs.load(), 0);
}

TEST(Thread, FreeOnTerminateFreesItself) {
  std::atomic<int> runs{0};
  // The counter is global, so a repeated run of this test in one process would otherwise begin at
  // 20.
  destroyedSelfFreeing = 0;
  for (int i = 0; i < 20; ++i) {
    auto* thread = NewThread<TSelfFreeingThread>(true, &runs);
    // Must be set before Resume. Once resumed, the thread may end and free itself at any moment,
    // so the pointer is not used again.
    thread->FreeOnTerminate = true;
    thread->Resume();
  }
  // Polls for at most 500 times 10 ms, about five seconds, because there is no object left to wait
  // on.
  for (int i = 0; i < 500 && destroyedSelfFreeing.load() < 20; ++i) Sleep(10);
  EXPECT_EQ(destroyedSelfFreeing.load(), 20);
  EXPECT_EQ(runs.load(), 20);
}

TEST(Thread, ErrorInBodyIsKept) {
  auto* thread = NewThread<TFailingThread>();
  thread->Resume();
  thread->WaitFor();
  // Stops the test here when nothing was kept, as rethrowing a null exception pointer is
  // undefined.
  ASSERT_TRUE(thread->FatalException());
  EXPECT_THROW(std::rethrow_exception(thread->FatalException()), EOutOfMemory);
  delete thread;
}

TEST(Thread, WaitForAnyReturnsTheOneThatEnded) {
  std::atomic<int> runs{0};
  // The sleeps of 2000, 10 and 2000 ms make index 1 end long before the others, which is the
  // result expected below.
  TThread* threads[3] = {NewThread<TCountingThread>(true, &runs, 2000),
                         NewThread<TCountingThread>(true, &runs, 10),
                         NewThread<TCountingThread>(true, &runs, 2000)};
  EXPECT_EQ(WaitForAnyThread(threads, 3, 50), -1);  // nothing started yet
  for (TThread* t : threads) t->Resume();
  EXPECT_EQ(WaitForAnyThread(threads, 3), 1);
  // An ended thread keeps counting as ended, like a signalled handle.
  EXPECT_EQ(WaitForAnyThread(threads, 3, 0), 1);
  // Each delete waits for its thread, so the two long sleepers have also counted by the time runs
  // is read.
  for (TThread* t : threads) delete t;
  EXPECT_EQ(runs.load(), 3);
}

// The wait for the last of several threads ends with that thread, not with its time
// limit: a limit of a minute that ran out would take the test past its own.
TEST(Thread, WaitForThreadEndsWakesWhenTheConditionHolds) {
  std::atomic<int> runs{0};
  // With sleeps of 5, 30 and 15 ms the last to end is neither the first nor the last in the list,
  // so the wait has to outlast ends that do not yet fulfil the condition.
  TThread* threads[3] = {NewThread<TCountingThread>(true, &runs, 5), NewThread<TCountingThread>(true, &runs, 30),
                         NewThread<TCountingThread>(true, &runs, 15)};
  // The lambda captures nothing; the array reaches it through the untyped context pointer and is
  // cast back here.
  const auto allEnded = [](const void* context) {
    const auto* list = static_cast<TThread* const*>(context);
    return list[0]->Finished() && list[1]->Finished() && list[2]->Finished();
  };
  EXPECT_FALSE(WaitForThreadEnds(20, allEnded, threads));  // nothing started: the limit ends it
  for (TThread* t : threads) t->Resume();
  const std::uint32_t start = GetTickCount();
  EXPECT_TRUE(WaitForThreadEnds(60000, allEnded, threads));
  EXPECT_LT(GetTickCount() - start, 30000u);
  EXPECT_EQ(runs.load(), 3);
  EXPECT_TRUE(WaitForThreadEnds(0, allEnded, threads));  // holds already: no wait
  for (TThread* t : threads) delete t;
}

TEST(Thread, WaitForNeverStartedThreadIsAnError) {
  std::atomic<int> runs{0};
  auto* thread = NewThread<TCountingThread>(true, &runs);
  // A suspended thread would never end by itself, so the wait has to throw instead of blocking.
  // The thread must still be deletable afterwards.
  EXPECT_THROW(thread->WaitFor(), EOSError);
  delete thread;
}

TEST(Semaphore, CountsAndRespectsMaximum) {
  TSemaphore semaphore(0, 3);
  EXPECT_FALSE(semaphore.Wait(10));
  EXPECT_TRUE(semaphore.Release(2));
  // The count is 2 and the maximum 3, so adding 2 would give 4. The release is refused as a whole:
  // the count stays 2, two waits succeed and the third times out.
  EXPECT_FALSE(semaphore.Release(2));  // would pass the maximum
  EXPECT_TRUE(semaphore.Wait(10));
  EXPECT_TRUE(semaphore.Wait(10));
  EXPECT_FALSE(semaphore.Wait(10));
}

// Eight threads release at once, round after round: never more than the maximum is
// granted, and the count never passes it.
TEST(Semaphore, ReleasesAtOnceNeverPassTheMaximum) {
  // Eight releases compete for two places, so in each round exactly two should succeed and six be
  // refused.
  constexpr int workers = 8, rounds = 2000, maximum = 2;
  std::unique_ptr<TSemaphore> semaphore;
  std::atomic<int> granted{0};
  // The extra place in each barrier is the main thread's, which opens a round at start and learns
  // at done that all the releases are over.
  std::barrier start(workers + 1), done(workers + 1);
  std::vector<std::thread> threads;
  for (int w = 0; w < workers; ++w)
    threads.emplace_back([&] {
      for (int r = 0; r < rounds; ++r) {
        start.arrive_and_wait();
        if (semaphore->Release(1)) granted.fetch_add(1);
        done.arrive_and_wait();
      }
    });
  int passed = 0;
  for (int r = 0; r < rounds; ++r) {
    // Replaced only while the workers are held at the start barrier, so none of them uses the
    // semaphore being destroyed.
    semaphore = std::make_unique<TSemaphore>(0, maximum);
    granted = 0;
    start.arrive_and_wait();
    done.arrive_and_wait();
    // Draining with a zero time limit counts what the semaphore really holds, to compare with the
    // number of releases that reported success.
    int count = 0;
    while (semaphore->Wait(0)) ++count;
    // Counts each round that is off in either figure, too few as well as too many.
    if (granted != maximum || count != maximum) ++passed;
  }
  // Workers and main thread run the same number of rounds, so no worker is left at a barrier and
  // the joins return.
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(passed, 0) << "rounds that granted other than the maximum, of " << rounds;
}

namespace {

// Reads the nice value of its own thread from inside the body. On Linux, getpriority with a
// thread's id answers for that thread alone.
class TNiceReader : public TThread {
 public:
  explicit TNiceReader(TThreadPriority priority) : TThread(true) { SetPriority(priority); }
  // Lies outside the nice range of -20 to 19, so it cannot equal a value that was read.
  int Nice = 99;

 protected:
  void Execute() override { Nice = getpriority(PRIO_PROCESS, static_cast<id_t>(CurrentThreadId())); }
};

}  // namespace

TEST(Thread, NormalPriorityIsRestoredWhenTheCreatorRunsRaised) {
  // Taken before the creator is raised, as the value that a Normal thread must come back to.
  const int base = getpriority(PRIO_PROCESS, static_cast<id_t>(CurrentThreadId()));
  SetCurrentThreadPriority(TThreadPriority::Higher);
  const int raised = getpriority(PRIO_PROCESS, static_cast<id_t>(CurrentThreadId()));
  // Both are created while the creator is raised. A new Linux thread inherits its creator's nice
  // value, so Normal has to be applied and not taken as given.
  auto* normal = NewThread<TNiceReader>(TThreadPriority::Normal);
  auto* lower = NewThread<TNiceReader>(TThreadPriority::Lower);
  normal->Resume();
  lower->Resume();
  normal->WaitFor();
  lower->WaitFor();
  // Puts the test's own thread back before the checks, so that later tests in the process do not
  // run raised.
  SetCurrentThreadPriority(TThreadPriority::Normal);
  EXPECT_EQ(normal->Nice, base);
  // A greater nice value means a lower priority.
  EXPECT_GT(lower->Nice, base);
  // Where the system refuses the raise, the creator stays at base; the checks above still apply,
  // and the log notes that nothing was raised.
  if (raised == base) GTEST_LOG_(INFO) << "raising the priority was refused here";
  delete normal;
  delete lower;
}
