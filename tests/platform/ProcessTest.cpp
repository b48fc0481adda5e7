// Child processes: their outcome, and that none outlives the process that started it.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "platform/Errors.h"
#include "platform/Process.h"

namespace {

// The first child process of pid, or 0.
pid_t FirstChildOf(pid_t pid) {
  std::ifstream children("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children");
  pid_t child = 0;
  children >> child;
  return child;
}

bool Alive(pid_t pid) { return kill(pid, 0) == 0; }

}  // namespace

TEST(Process, OutputExitCodeAndSignalAreCollected) {
  const TProcessOutcome done = RunProcess({"/bin/sh", "-c", "echo out; exit 3"}, {"QB_X=1"}, 10000);
  EXPECT_EQ(done.Output, "out\n");
  EXPECT_EQ(done.ExitCode, 3);
  const TProcessOutcome killed = RunProcess({"/bin/sh", "-c", "kill -SEGV $$"}, {}, 10000);
  EXPECT_EQ(killed.Signal, SIGSEGV);
  const TProcessOutcome slow = RunProcess({"/bin/sleep", "10"}, {}, 100);
  EXPECT_TRUE(slow.TimedOut);
  try {
    RunProcess({"/nonexistent/program"}, {}, 1000);
    ADD_FAILURE() << "no error";
  } catch (const EOSError& e) {
    EXPECT_STREQ(e.what(), "Cannot start /nonexistent/program: No such file or directory");
  }
}

// A parent killed while it waits for its child takes the child with it.
TEST(Process, AChildEndsWithItsKilledParent) {
  const pid_t parent = fork();
  if (parent == 0) {
    RunProcess({"/bin/sleep", "60"}, {}, 120000);
    _exit(0);
  }
  pid_t child = 0;
  for (int i = 0; i < 500 && child == 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    child = FirstChildOf(parent);
  }
  ASSERT_NE(child, 0);
  kill(parent, SIGKILL);
  waitpid(parent, nullptr, 0);
  // The child is reparented to an init that reaps it once it has ended.
  bool ended = false;
  for (int i = 0; i < 300 && !ended; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::ifstream stat("/proc/" + std::to_string(child) + "/stat");
    std::string pid, name, state;
    ended = !(stat >> pid >> name >> state) || state == "Z" || !Alive(child);
  }
  EXPECT_TRUE(ended) << "child " << child << " outlived its parent";
  if (!ended) kill(child, SIGKILL);
}

// A forked child's exit code and signal come back; one that never ends is killed at
// its time limit and reaped.
TEST(Process, AForkedChildEndsWithinItsTimeLimit) {
  EXPECT_EQ(RunForkedChild([] { return 7; }, 10000).ExitCode, 7);
  const TProcessOutcome aborted = RunForkedChild([]() -> int { abort(); }, 10000);
  EXPECT_EQ(aborted.Signal, SIGABRT);
  EXPECT_FALSE(aborted.TimedOut);
  const auto start = std::chrono::steady_clock::now();
  const TProcessOutcome hung = RunForkedChild([]() -> int {
    for (;;) pause();
  }, 200);
  EXPECT_TRUE(hung.TimedOut);
  EXPECT_EQ(hung.Signal, SIGKILL);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);  // nothing left to reap
}
