/*
 * Starts children by vfork or fork, waits for them with a time limit and turns their wait status
 * into a TProcessOutcome. RunProcess builds arguments and environment first, learns through one
 * pipe whether the program started, then gathers its output through another until the child ends
 * or the deadline passes. A mutex-guarded list of process numbers lets another thread kill the
 * children being waited for. Small helpers answer questions about signals, mapped addresses and
 * the library behind malloc, and write output or end the process.
 */
#include "platform/Process.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstdio>
#include <cstring>  // sigabbrev_np
#include <map>
#include <mutex>
#include <vector>

#include "platform/Clock.h"
#include "platform/Errors.h"

extern char** environ;

namespace {

// The inherited environment with the extra entries put in or replaced.
std::vector<std::string> ChildEnvironment(const std::vector<std::string>& extra) {
  std::map<std::string, std::string> entries;
  auto put = [&entries](const std::string& entry) {
    const std::size_t eq = entry.find('=');
    // Keyed by the text before '=', so a later entry replaces an earlier one: A=1 inherited and
    // A=2 extra leave A=2.
    entries[entry.substr(0, eq)] = entry;
  };
  for (char** e = environ; *e != nullptr; ++e) put(*e);
  for (const std::string& entry : extra) put(entry);
  std::vector<std::string> result;
  for (const auto& [name, entry] : entries) result.push_back(entry);
  return result;
}

// The pointers lead into texts, which must stay alive and unchanged while they are used; the null
// at the end is the terminator execve needs.
std::vector<char*> Pointers(std::vector<std::string>& texts) {
  std::vector<char*> result;
  for (std::string& text : texts) result.push_back(text.data());
  result.push_back(nullptr);
  return result;
}

// Appends what the pipe holds now; false once it reached its end.
bool Drain(int fd, std::string& output) {
  char buffer[4096];
  for (;;) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n > 0) {
      output.append(buffer, static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    // EAGAIN means empty for now, which needs the descriptor to be non-blocking; 0 bytes (the end)
    // or another error gives false.
    return n < 0 && errno == EAGAIN;
  }
}

// The children RunProcess waits for. A child leaves the set before it is reaped, under
// the lock, so a kill never reaches a process that took a reaped child's number.
std::mutex runningMutex;
std::vector<pid_t> runningChildren;

class TRunningChild {
 public:
  explicit TRunningChild(pid_t pid) : pid_(pid) {
    const std::lock_guard<std::mutex> lock(runningMutex);
    runningChildren.push_back(pid_);
  }
  ~TRunningChild() { Leave(); }
  TRunningChild(const TRunningChild&) = delete;
  TRunningChild& operator=(const TRunningChild&) = delete;
  void Leave() {
    const std::lock_guard<std::mutex> lock(runningMutex);
    std::erase(runningChildren, pid_);
  }

 private:
  const pid_t pid_;
};

}  // namespace

void KillRunningChildren() {
  const std::lock_guard<std::mutex> lock(runningMutex);
  for (const pid_t pid : runningChildren) kill(pid, SIGKILL);
}

TProcessOutcome RunProcess(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnvironment,
                           std::uint32_t timeLimitMs) {
  std::vector<std::string> args = argv;
  std::vector<std::string> environment = ChildEnvironment(extraEnvironment);
  std::vector<char*> argPointers = Pointers(args);
  std::vector<char*> envPointers = Pointers(environment);

  int out[2], failure[2];
  if (pipe2(out, O_CLOEXEC) != 0) throw EOSError(errno, "pipe");
  if (pipe2(failure, O_CLOEXEC) != 0) {
    const int error = errno;
    close(out[0]);
    close(out[1]);
    throw EOSError(error, "pipe");
  }
  const pid_t parent = getpid();
  // The child shares our memory until it runs the program, so it only makes system
  // calls. It is killed when the thread that started it ends, which waits for it here,
  // or when this process dies, so that no child measures on after a killed parent.
  const pid_t pid = vfork();
  if (pid == 0) {
    int error = 0;
    // A parent that died before prctl took effect sends no signal; the changed parent number
    // reveals it.
    if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || getppid() != parent) _exit(127);
    const int input = open("/dev/null", O_RDONLY);
    if (input < 0 || dup2(input, 0) < 0 || dup2(out[1], 1) < 0) {
      error = errno;
    } else {
      execve(argPointers[0], argPointers.data(), envPointers.data());
      error = errno;
    }
    (void)!write(failure[1], &error, sizeof error);
    _exit(127);
  }
  const int forkError = errno;
  // The parent's own write ends must go, or neither pipe would ever reach its end.
  close(out[1]);
  close(failure[1]);
  int startError = pid < 0 ? forkError : 0;
  // A started program has closed its write end through O_CLOEXEC, so read gives 0 bytes; a full
  // int is the child's errno.
  if (pid > 0 && read(failure[0], &startError, sizeof startError) != sizeof startError) startError = 0;
  close(failure[0]);
  if (startError != 0) {
    close(out[0]);
    if (pid > 0)
      while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
      }
    throw EOSError(startError, "Cannot start " + argv[0]);
  }
  TRunningChild running(pid);
  // Drain relies on this: a blocking read would hold up the deadline while the child is silent.
  fcntl(out[0], F_SETFL, O_NONBLOCK);
  const int processFd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));

  TProcessOutcome outcome;
  const auto nowMs = [] { return QueryPerformanceCounter() / (PerformanceFrequency / 1000); };
  const std::int64_t deadline = nowMs() + static_cast<std::int64_t>(timeLimitMs);
  bool pipeOpen = true;
  for (;;) {
    const std::int64_t left = deadline - nowMs();
    if (left <= 0) {
      outcome.TimedOut = true;
      kill(pid, SIGKILL);
      break;
    }
    // poll skips negative descriptors, so a closed pipe or a missing process descriptor drops out;
    // otherwise the ended pipe would wake it at once each time.
    pollfd fds[2] = {{processFd, POLLIN, 0}, {pipeOpen ? out[0] : -1, POLLIN, 0}};
    const int ready = poll(fds, 2, static_cast<int>(left < 1000 ? left : 1000));
    if (ready < 0 && errno != EINTR) {
      // Nobody would wait for the child any more: end it, reap it, close its pipe.
      const int error = errno;
      kill(pid, SIGKILL);
      running.Leave();
      while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
      }
      close(out[0]);
      if (processFd >= 0) close(processFd);
      throw EOSError(error, "poll");
    }
    if (pipeOpen && (fds[1].revents & (POLLIN | POLLHUP))) pipeOpen = Drain(out[0], outcome.Output);
    // Without a process descriptor the child's end shows as the end of its output.
    if (processFd < 0 ? !pipeOpen : (fds[0].revents & POLLIN) != 0) break;
  }
  running.Leave();
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // Collects what was written between the last read and the child's end.
  if (pipeOpen) Drain(out[0], outcome.Output);
  close(out[0]);
  if (processFd >= 0) close(processFd);
  // The status decides even after a timeout: a child that exited just before the kill still
  // reports its exit code.
  if (WIFEXITED(status)) outcome.ExitCode = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) outcome.Signal = WTERMSIG(status);
  return outcome;
}

// Finds the loaded object that contains malloc's address; the empty text when the lookup fails.
std::string LibraryServingMalloc() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&malloc), &info) == 0 || info.dli_fname == nullptr) return {};
  return info.dli_fname;
}

// The child's output is not captured, so Output stays empty, and its number is not in
// runningChildren, so KillRunningChildren passes it by. Only the low 8 bits of body's result
// survive: 256 reads as 0.
TProcessOutcome RunForkedChild(int (*body)(), std::uint32_t timeLimitMs) {
  const pid_t pid = fork();
  if (pid < 0) throw EOSError(errno, "fork");
  if (pid == 0) _exit(body());
  const int processFd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
  if (processFd < 0) {
    const int error = errno;
    kill(pid, SIGKILL);
    while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
    throw EOSError(error, "pidfd_open");
  }
  TProcessOutcome outcome;
  pollfd fd = {processFd, POLLIN, 0};
  int ready;
  while ((ready = poll(&fd, 1, static_cast<int>(timeLimitMs))) < 0 && errno == EINTR) {
  }
  if (ready < 0) {
    const int error = errno;
    kill(pid, SIGKILL);
    close(processFd);
    while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
    throw EOSError(error, "poll");
  }
  if (ready == 0) {
    outcome.TimedOut = true;
    kill(pid, SIGKILL);
  }
  close(processFd);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status)) outcome.ExitCode = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) outcome.Signal = WTERMSIG(status);
  return outcome;
}

void MergeStandardErrorIntoOutput() { dup2(1, 2); }

// Scans the kernel's map, whose lines begin like 1000-2000 r-xp: the low bound belongs to the
// range, the high one does not, and the third permission letter is x for executable. An address in
// no range gives false.
bool IsExecutableAddress(const void* p) {
  const auto address = reinterpret_cast<std::uintptr_t>(p);
  std::FILE* maps = std::fopen("/proc/self/maps", "r");
  if (maps == nullptr) throw EOSError(errno, "/proc/self/maps");
  bool executable = false;
  unsigned long low = 0, high = 0;
  char permissions[8] = {};
  char line[512];
  while (std::fgets(line, sizeof line, maps) != nullptr) {
    if (std::sscanf(line, "%lx-%lx %7s", &low, &high, permissions) != 3) continue;
    if (address >= low && address < high) {
      executable = permissions[2] == 'x';
      break;
    }
  }
  std::fclose(maps);
  return executable;
}

bool EndedByAbort(const TProcessOutcome& outcome) { return !outcome.TimedOut && outcome.Signal == SIGABRT; }

std::string SignalName(int signal) {
  const char* abbreviation = sigabbrev_np(signal);
  if (abbreviation == nullptr) return "signal " + std::to_string(signal);
  // sigabbrev_np gives the name without its prefix, such as SEGV.
  return std::string("SIG") + abbreviation;
}

void WriteStandardOutput(const char* text, std::size_t length) {
  while (length > 0) {
    const ssize_t n = write(1, text, length);
    if (n < 0 && errno == EINTR) continue;
    // Gives up silently; the rest of the text is dropped.
    if (n <= 0) return;
    text += n;
    length -= static_cast<std::size_t>(n);
  }
}

void EndProcessNow(int exitCode) {
  // _exit flushes no stdio buffers, so it must be done here.
  std::fflush(nullptr);
  _exit(exitCode);
}
