// The platform layer when a system call fails or the system's clock is set: through
// the substitutes of this test program (SystemCallSubstitutes.cpp).
#include <gtest/gtest.h>

#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <fstream>
#include <sstream>

#include "platform/Errors.h"
#include "platform/Files.h"
#include "platform/Process.h"
#include "platform/Thread.h"
#include "tests/platform/SystemCallSubstitutes.h"
#include "tests/support/TestSupport.h"

namespace {

int OpenDescriptors() {
  int count = 0;
  DIR* dir = opendir("/proc/self/fd");
  while (const dirent* entry = readdir(dir))
    if (entry->d_name[0] != '.') ++count;
  closedir(dir);
  return count;
}

// The children of this process that still exist (running or not yet reaped).
std::vector<pid_t> OwnChildren() {
  std::vector<pid_t> children;
  std::ifstream file("/proc/self/task/" + std::to_string(gettid()) + "/children");
  for (pid_t pid; file >> pid;) children.push_back(pid);
  return children;
}

// Ends what a failed case left behind, so that the next case starts clean.
void EndChildren(const std::vector<pid_t>& children) {
  for (const pid_t pid : children) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
}

struct TFailingPoll {
  TFailingPoll() { SystemCallSubstitutes::PollError = ENOMEM; }
  ~TFailingPoll() { SystemCallSubstitutes::PollError = 0; }
};

int SleepLong() {
  sleep(60);
  return 0;
}

}  // namespace

// A failed poll while a program runs: the error is raised, and the child is ended and
// reaped, its pipe and process descriptors closed.
TEST(SystemCallFaults, AFailedPollEndsAndReapsTheChildAndClosesItsDescriptors) {
  const int before = OpenDescriptors();
  {
    TFailingPoll failing;
    EXPECT_THROW(RunProcess({"/bin/sleep", "60"}, {}, 120000), EOSError);
  }
  EXPECT_EQ(OpenDescriptors(), before);
  const std::vector<pid_t> left = OwnChildren();
  EXPECT_TRUE(left.empty()) << left.size() << " child left";
  EndChildren(left);
}

TEST(SystemCallFaults, AFailedPollEndsAndReapsAForkedChild) {
  const int before = OpenDescriptors();
  {
    TFailingPoll failing;
    EXPECT_THROW(RunForkedChild(&SleepLong, 120000), EOSError);
  }
  EXPECT_EQ(OpenDescriptors(), before);
  const std::vector<pid_t> left = OwnChildren();
  EXPECT_TRUE(left.empty()) << left.size() << " child left";
  EndChildren(left);
}

// A timed wait lasts its time whatever the system's clock says: here the clock reads
// an hour behind, as after it was set back while the wait began.
TEST(SystemCallFaults, ATimedWaitIsNotMovedBySettingTheClock) {
  TSemaphore semaphore(0, 1);
  SystemCallSubstitutes::RealtimeShiftSeconds = -3600;
  const auto start = std::chrono::steady_clock::now();
  const bool acquired = semaphore.Wait(300);
  const auto waited = std::chrono::steady_clock::now() - start;
  SystemCallSubstitutes::RealtimeShiftSeconds = 0;
  EXPECT_FALSE(acquired);
  EXPECT_GE(waited, std::chrono::milliseconds(300));
}

// After the rename the folder itself is synced, so that a power loss cannot bring the
// old file back.
TEST(SystemCallFaults, ReplacingAFileSyncsItsFolderAfterTheRename) {
  TScratchFolder folder;
  struct stat st;
  ASSERT_EQ(stat(folder.Path().c_str(), &st), 0);
  SystemCallSubstitutes::StartRecordingFolderSyncs();
  ReplaceFileAtomically(folder.File("rows.csv"), "a;b\r\n");
  const auto synced = SystemCallSubstitutes::SyncedFolders();
  EXPECT_NE(std::find(synced.begin(), synced.end(), std::make_pair(st.st_dev, st.st_ino)), synced.end());
}

// A link target or the program's path that fills the buffer may have been cut: it is
// refused by name instead of being used cut.
TEST(SystemCallFaults, APathThatFillsTheBufferIsRefusedNotCut) {
  TScratchFolder folder;
  const std::string link = folder.File("results.csv");
  ASSERT_EQ(symlink("target.csv", link.c_str()), 0);
  SystemCallSubstitutes::SetFillingLink(link);
  try {
    ResolveSymbolicLinks(link);
    ADD_FAILURE() << "the link was followed";
  } catch (const EQuillbarError& e) {
    EXPECT_NE(std::string(e.what()).find(link + ": the link leads to a path longer than 4095 bytes"),
              std::string::npos)
        << e.what();
  }
  SystemCallSubstitutes::SetFillingLink("/proc/self/exe");
  try {
    ProgramPath();
    ADD_FAILURE() << "the program's path was taken";
  } catch (const EQuillbarError& e) {
    EXPECT_STREQ(e.what(), "The program's path is longer than 4095 bytes");
  }
  SystemCallSubstitutes::SetFillingLink("");
}
