/*
 * Starts a program through posix_spawn with exactly the arguments and environment given, waits for
 * it and reduces its end to one number. The other helpers supply temporary folders and read or
 * search the captured text. The replay check joins them: it runs the program, reads its output
 * back from a file and accepts the log only if status and text agree.
 */
#include "ProcessRunner.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

namespace quillbar::recorder::test {

int runProgram(const RunOptions &options) {
  std::vector<char *> argv, env;
  // The arrays point into the strings of options, which must stay unchanged until the spawn; both
  // lists need a closing null.
  for (const std::string &a : options.argv) argv.push_back(const_cast<char *>(a.c_str()));
  argv.push_back(nullptr);
  for (const std::string &e : options.env) env.push_back(const_cast<char *>(e.c_str()));
  env.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // File actions run in the order they are added, so a relative outputFile is resolved inside cwd.
  if (!options.cwd.empty()) posix_spawn_file_actions_addchdir_np(&actions, options.cwd.c_str());
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  if (options.closeStandardStreams) {
    posix_spawn_file_actions_addclose(&actions, 1);
    posix_spawn_file_actions_addclose(&actions, 2);
  } else if (!options.outputFile.empty()) {
    posix_spawn_file_actions_addopen(&actions, 1, options.outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // Sharing one open file gives both streams a common offset, so neither overwrites the other.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
  }
  pid_t pid;
  int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), env.data());
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

std::string readText(const std::string &file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string makeTempDir(const std::string &tag) {
  std::string pattern = (std::filesystem::temp_directory_path() / ("quillbar-" + tag + "-XXXXXX")).string();
  // mkdtemp replaces the X's inside pattern itself, which then holds the real path.
  if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary folder");
  return pattern;
}

void removeTree(const std::string &dir) {
  std::error_code ignored;
  std::filesystem::remove_all(dir, ignored);
}

bool hasLineWith(const std::string &text, const std::string &first, const std::string &second) {
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    size_t at = line.find(first);
    // The search for second begins behind the end of first, so the two pieces cannot overlap.
    if (at != std::string::npos && line.find(second, at + first.size()) != std::string::npos) return true;
  }
  return false;
}

bool replayCheckAccepts(const std::string &program, const std::string &log, std::string &output) {
  const std::string outputFile = log + ".check.txt";
  RunOptions run;
  run.argv = {program, "--check-log", log};
  run.env = {"PATH=/usr/bin:/bin"};
  run.outputFile = outputFile;
  const int status = runProgram(run);
  output = readText(outputFile);
  std::filesystem::remove(outputFile);
  // The space in " 0" matters: a count of 10 does not match, as its zero follows a digit.
  return status == 0 && hasLineWith(output, "Records outside the format:", " 0") &&
         output.find("Valid: the replays play this log") != std::string::npos;
}

}  // namespace quillbar::recorder::test
