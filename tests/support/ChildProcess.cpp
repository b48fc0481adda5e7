/*
 * Runs commands through fork and execv and gathers what they print. RunChild reads both output
 * pipes until they close and only then reaps the child, so its result holds the full text with the
 * exit status or signal. RunWithFolderReadOnly builds on it, and ReadOnlyRunPossible judges such a
 * run by its error text.
 */
#include "tests/support/ChildProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#ifndef QB_BIN_DIR
#define QB_BIN_DIR "build/bin"
#endif

std::string BinPath(const std::string& name) { return std::string(QB_BIN_DIR) + "/" + name; }

TChildResult RunChild(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                      const std::string& workingFolder) {
  int out[2], err[2];
  // The pipe ends close at exec, while the copies that dup2 makes on 1 and 2 stay open. A failed
  // pipe gives the default result, with ExitCode -1.
  if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) return {};
  pid_t pid = fork();
  if (pid == 0) {
    dup2(out[1], 1);
    dup2(err[1], 2);
    int devnull = open("/dev/null", O_RDONLY);
    if (devnull >= 0) dup2(devnull, 0);
    for (const std::string& entry : env) {
      // The split is at the first equals sign, so a value may contain further ones.
      std::size_t eq = entry.find('=');
      std::string name = entry.substr(0, eq);
      std::string value = entry.substr(eq + 1);
      if (value.empty()) unsetenv(name.c_str());
      else setenv(name.c_str(), value.c_str(), 1);
    }
    if (!workingFolder.empty() && chdir(workingFolder.c_str()) != 0) _exit(127);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    _exit(127);
  }
  // The parent has to drop its write ends, or the reads below would never see end of file.
  close(out[1]);
  close(err[1]);
  TChildResult result;
  pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  int open = 2;
  char buffer[65536];
  while (open > 0) {
    // Waiting on both pipes together keeps a child that fills one from blocking while the parent
    // reads the other.
    if (poll(fds, 2, -1) < 0) break;
    for (pollfd& fd : fds) {
      if (fd.fd < 0 || !(fd.revents & (POLLIN | POLLHUP))) continue;
      ssize_t n = read(fd.fd, buffer, sizeof buffer);
      if (n <= 0) {
        close(fd.fd);
        // poll skips negative descriptors, so the finished pipe is left out of later rounds.
        fd.fd = -1;
        --open;
      } else {
        (fd.fd == fds[0].fd ? result.Stdout : result.Stderr).append(buffer, static_cast<std::size_t>(n));
      }
    }
  }
  int status = 0;
  waitpid(pid, &status, 0);
  if (WIFEXITED(status)) result.ExitCode = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.Signal = WTERMSIG(status);
  return result;
}

TChildResult RunWithFolderReadOnly(const std::string& folder, std::vector<std::string> argv,
                                   const std::vector<std::string>& env) {
  if (geteuid() != 0) {
    chmod(folder.c_str(), 0555);
    const TChildResult run = RunChild(argv, env);
    chmod(folder.c_str(), 0755);
    return run;
  }
  // The shell takes the folder as $0 and the original command as "$@", which exec then runs in
  // place of the shell, so its exit status is the one reported.
  argv.insert(argv.begin(), {"/usr/bin/unshare", "--mount", "/bin/sh", "-c",
                             "mount --bind \"$0\" \"$0\" && mount -o remount,ro,bind \"$0\" \"$0\" && exec \"$@\"",
                             folder});
  return RunChild(argv, env);
}

bool ReadOnlyRunPossible(const TChildResult& run) {
  return run.Stderr.find("unshare:") == std::string::npos && run.Stderr.find("mount:") == std::string::npos;
}
