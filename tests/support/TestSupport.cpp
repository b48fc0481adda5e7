/*
 * Supplies the fixtures and checks that the tests build on. A console run copies a manager's
 * executable into a scratch folder, runs it there as a child process, and turns the progress lines
 * on its standard output into counts and figures, which a separate check then judges. The scoped
 * types change process-wide state, namely environment variables, the current folder and the
 * settle-sleep hook, and put it back on destruction, so nested scopes must end in reverse order.
 * The counted pauses live in one list shared by the whole program.
 */
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <time.h>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <stdexcept>

#include "framework/SettlePauses.h"
#include "platform/Files.h"
#include "tests/support/ChildProcess.h"
#include "ui/WindowEntry.h"

// Keeps the name as a bare pointer, so the characters must outlive the object; a string literal
// does.
TScopedVariable::TScopedVariable(const char* name, const std::optional<std::string>& value) : name_(name) {
  // The old value is copied before the change, because setenv may invalidate the pointer getenv
  // returned.
  if (const char* old = std::getenv(name)) old_ = old;
  if (value) setenv(name, value->c_str(), 1);
  else unsetenv(name);
}

TScopedVariable::~TScopedVariable() {
  // An unset variable and one set to an empty text are told apart: only the former leaves old_
  // without a value and is removed again.
  if (old_) setenv(name_, old_->c_str(), 1);
  else unsetenv(name_);
}

namespace {

// SettleSleep is a plain function pointer and cannot carry an object, so the record has to be
// global. A new TCountedSettlePauses clears it, also for one that is still alive.
std::vector<std::uint32_t> CountedPauses;

void CountPause(std::uint32_t ms) { CountedPauses.push_back(ms); }

}  // namespace

TCountedSettlePauses::TCountedSettlePauses(const std::optional<std::string>& setting)
    : setting_("QUILLBAR_PAUSES", setting), saved_(SettleSleep) {
  CountedPauses.clear();
  SettleSleep = &CountPause;
}

// The hook goes back first; setting_ is destroyed after this body and then restores the variable.
TCountedSettlePauses::~TCountedSettlePauses() { SettleSleep = saved_; }

const std::vector<std::uint32_t>& TCountedSettlePauses::Slept() const { return CountedPauses; }

std::vector<std::string> BuiltManagers() {
  std::vector<std::string> result;
  // An empty list gives no managers. "a,,b" would give an empty name in the middle, while a
  // trailing comma adds nothing.
  std::stringstream list(QB_MANAGER_LIST);
  for (std::string item; std::getline(list, item, ',');) result.push_back(item);
  return result;
}

std::string ManagerExecutable(const std::string& manager) { return BinPath("quillbar-vu-" + manager); }

TScratchFolder::TScratchFolder(bool makeCurrent) {
  // mkdtemp writes the chosen name over the six X's, so the pattern must be a writable string.
  std::string pattern = (std::filesystem::temp_directory_path() / "quillbar-test-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make a scratch folder");
  path_ = pattern;
  if (makeCurrent) {
    savedCurrent_ = std::filesystem::current_path();
    std::filesystem::current_path(path_);
  }
}

TScratchFolder::~TScratchFolder() {
  std::error_code ignored;
  // Leaves the folder before deleting it. The error_code overloads keep a failure from throwing
  // out of the destructor.
  if (!savedCurrent_.empty()) std::filesystem::current_path(savedCurrent_, ignored);
  std::filesystem::remove_all(path_, ignored);
}

std::string TScratchFolder::CopyExecutable(const std::string& executable) const {
  const std::string copy = File(std::filesystem::path(executable).filename().string());
  CopyFileKeepingMode(executable, copy);
  return copy;
}

std::string TScratchFolder::CopyExecutableWithWindow(const std::string& executable) const {
  const std::string copy = CopyExecutable(executable);
  // A relative executable path would make the link's target resolve from the scratch folder, so
  // pass an absolute one.
  std::filesystem::create_symlink(std::filesystem::path(executable).parent_path() / WindowLibraryName,
                                  File(WindowLibraryName));
  return copy;
}

namespace {

// "HH:nn:ss " at the start of a progress line.
bool StartsWithTimeOfDay(const std::string& line) {
  // The length is tested first, which keeps the fixed indexes within the line.
  if (line.size() < 9 || line[2] != ':' || line[5] != ':' || line[8] != ' ') return false;
  for (int i : {0, 1, 3, 4, 6, 7})
    if (!std::isdigit(static_cast<unsigned char>(line[i]))) return false;
  return true;
}

}  // namespace

TConsoleBenchmarkRun RunBenchmarkThroughConsole(const std::string& manager, const std::string& benchmark,
                                                const std::vector<std::string>& env, unsigned timeLimitSeconds) {
  TScratchFolder scratch;
  const std::string copy = scratch.CopyExecutable(ManagerExecutable(manager));
  std::vector<std::string> argv;
  if (timeLimitSeconds > 0) argv = {"/usr/bin/timeout", "--kill-after=5", std::to_string(timeLimitSeconds)};
  argv.insert(argv.end(), {copy, "--run", benchmark});
  TConsoleBenchmarkRun run;
  run.Child = RunChild(argv, env, scratch.Path());
  std::string padded = benchmark;
  // Only shorter names are padded; resize would cut a longer one to 45 characters.
  if (padded.size() < 45) padded.resize(45, ' ');
  const std::string resultStart = padded + "  MTicks = ";
  std::istringstream lines(run.Child.Stdout);
  for (std::string line; std::getline(lines, line);) {
    if (!StartsWithTimeOfDay(line)) continue;
    // Comparing to the end of the line keeps a benchmark whose name merely begins with this one
    // from counting.
    if (line.compare(9, std::string::npos, "Running Benchmark: " + benchmark + "...") == 0) ++run.Started;
    if (line.compare(9, resultStart.size(), resultStart) != 0) continue;
    unsigned long long mticks = 0;
    long long peakKB = 0, residentKB = 0;
    char rest = 0;
    // A sampled peak ends in "~"; anything else after the figures is no result line.
    const int read = std::sscanf(line.c_str() + 9 + resultStart.size(), "%llu    Mem = %lld%*[~ ]Res = %lld%c",
                                 &mticks, &peakKB, &residentKB, &rest);
    // The skipped "[~ ]" field is not counted, so 3 means the line ends after the last figure and
    // 4 means one more character was read, which has to be the "~".
    if (read < 3 || (read == 4 && rest != '~')) continue;
    run.MTicks.push_back(mticks);
    run.PeakKB.push_back(peakKB);
    run.PeakResidentKB.push_back(residentKB);
  }
  return run;
}

void ExpectOneMeasuredRun(const TConsoleBenchmarkRun& run) {
  EXPECT_EQ(run.Child.ExitCode, 0) << run.Child.Stdout << run.Child.Stderr;
  EXPECT_EQ(run.Child.Stderr, "");
  for (std::uint64_t mticks : run.MTicks) EXPECT_GT(mticks, 0u) << run.Child.Stdout;
  EXPECT_EQ(run.Started, 1) << run.Child.Stdout;
  EXPECT_EQ(run.MTicks.size(), 1u) << run.Child.Stdout;
}

std::string TestNameOf(const std::string& first, const std::string& second) {
  std::string name = first + "_" + second;
  // Different parts can give one name: "a-b" and "a_b" both become "a_b".
  for (char& ch : name)
    if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
  return name;
}

void ExpectClassAnswers(const TExpectedClassAnswers& expected) {
  SCOPED_TRACE(expected.Name);
  const TBenchmarkClass& c = *expected.Class;
  EXPECT_EQ(c.GetBenchmarkName(), expected.Name);
  EXPECT_EQ(c.GetBenchmarkDescription(), expected.Description);
  EXPECT_EQ(c.GetSpeedWeight(), expected.SpeedWeight);
  EXPECT_EQ(c.GetRelativeWeight(), expected.RelativeWeight);
  EXPECT_EQ(c.IsDefaultBenchmark(), expected.Default);
  EXPECT_EQ(c.GetCategory(), expected.Category);
  const NativeInt index = FindBenchmarkByName(expected.Name);
  // Ends this function on a negative index, which must not reach the registry lookup below.
  ASSERT_GE(index, 0);
  EXPECT_EQ(BenchmarkRegistry[index], &c);
  std::unique_ptr<TQuillbarDEVazezmark> instance(c.Create());
  EXPECT_TRUE(instance->CanRun);
  EXPECT_EQ(instance->SkipReason, "");
  EXPECT_EQ(&instance->ClassType(), &c);
  EXPECT_EQ(instance->PeakUsageKB(), 0);
}

void RunInChildrenTogether(int children, const std::function<void(int child)>& body) {
  std::vector<pid_t> pids;
  for (int child = 0; child < children; ++child) {
    const pid_t pid = fork();
    if (pid == 0) {
      int status = 0;
      try {
        body(child);
      } catch (const std::exception& e) {
        std::fprintf(stderr, "child %d: %s\n", child, e.what());
        status = 1;
      }
      // _exit keeps the child from returning into the test runner and from flushing buffers
      // inherited from the parent. A failed EXPECT in the child stays in its memory, so body must
      // throw to fail.
      _exit(status);
    }
    pids.push_back(pid);
  }
  // Waiting starts only after the last fork, so the children can overlap.
  for (const pid_t pid : pids) {
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
}

double CompareTimeRatio(const TRegionalSettings& settings) {
  // The thread's processor time: a loaded machine that preempts the test does not count.
  const auto threadSeconds = [] {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec + t.tv_nsec / 1e9;
  };
  const auto seconds = [&](std::size_t length) {
    std::string a;
    // Repeats the bytes ff, 61, c3, which are not valid UTF-8. Since a is a prefix of b, the two
    // differ only at the very end.
    for (std::size_t i = 0; a.size() < length; ++i) a += i % 3 == 0 ? "\xff" : i % 3 == 1 ? "a" : "\xc3";
    const std::string b = a + "b";
    double best = 1e9;
    for (int run = 0; run < 5; ++run) {
      const double start = threadSeconds();
      EXPECT_LT(settings.CompareText(a, b), 0);
      // The smallest of five runs is the one least disturbed.
      best = std::min(best, threadSeconds() - start);
    }
    return best;
  };
  const double small = seconds(128u << 10);
  // The lengths are 2097152 and 131072 bytes, a factor of 16; quadratic work would give about 256.
  return seconds(2u << 20) / small;
}
