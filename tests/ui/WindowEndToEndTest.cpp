// The real executable's window on the offscreen platform, started from a folder of
// its own: the smoke test, the executable copy, and a creation error without a display.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

#include "platform/Files.h"
#include "results/BenchmarkResults.h"

#include "framework/BuildNames.h"
#include "tests/support/ChildProcess.h"
#include "ui/WindowEntry.h"

namespace {

const std::vector<std::string> Offscreen{"QT_QPA_PLATFORM=offscreen"};

class WindowEndToEnd : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(QFile::copy(QString::fromStdString(BinPath("quillbar-vu-glibc")), Path("quillbar-vu-glibc")));
    // The window's library is found beside the executable.
    ASSERT_TRUE(QFile::link(QString::fromStdString(BinPath(WindowLibraryName)), Path(WindowLibraryName)));
  }
  QString Path(const char* name) const { return dir_.filePath(QString::fromLatin1(name)); }
  std::string Program(const std::string& name) const { return dir_.filePath(QString::fromStdString(name)).toStdString(); }
  // The files the program made or was given, without the library's link.
  QStringList Files() const { return QDir(dir_.path()).entryList(QDir::Files | QDir::NoSymLinks, QDir::Name); }

  QTemporaryDir dir_;
};

TEST_F(WindowEndToEnd, SmokeTestClosesWithExitCodeZeroAndTheCopyIsMadeOnce) {
  const std::string copy = std::string("quillbar-vu-glibc_") + CompilerName + "_" + MMName;
  TChildResult first = RunChild({Program("quillbar-vu-glibc"), "-SmokeTest"}, Offscreen);
  EXPECT_EQ(first.ExitCode, 0) << first.Stderr;
  EXPECT_EQ(Files(), (QStringList{"quillbar-vu-glibc", QString::fromStdString(copy)}));
  EXPECT_TRUE(QFileInfo(QString::fromStdString(Program(copy))).isExecutable());

  TChildResult fromCopy = RunChild({Program(copy), "/smoketest", "-B"}, Offscreen);
  EXPECT_EQ(fromCopy.ExitCode, 0) << fromCopy.Stderr;
  EXPECT_EQ(Files(), (QStringList{"quillbar-vu-glibc", QString::fromStdString(copy)}));
  EXPECT_EQ(fromCopy.Stdout.find("***Running All Checked Benchmarks***"), std::string::npos);
}

TEST_F(WindowEndToEnd, ACreationErrorWithoutADisplayEndsWithExitCodeOne) {
  const std::string results = Program(std::string("DEVazez_") + CompilerName + ".csv");
  ASSERT_TRUE(QDir().mkpath(QString::fromStdString(results)));  // a folder in the results file's place
  TChildResult run = RunChild({Program("quillbar-vu-glibc"), "-B"}, Offscreen);
  EXPECT_EQ(run.ExitCode, 1);
  EXPECT_NE(run.Stderr.find(results + " is not a regular file"), std::string::npos) << run.Stderr;
  EXPECT_EQ(run.Stdout.find("***Running All Checked Benchmarks***"), std::string::npos);
}

// A save at close that fails never traps the program: the smoke test's close with a
// results file in a folder that cannot be written ends with exit code 1 and the reason.
TEST_F(WindowEndToEnd, AFailedSaveAtCloseEndsTheProgramWithExitCodeOne) {
  const std::string copy = std::string("quillbar-vu-glibc_") + CompilerName + "_" + MMName;
  ASSERT_TRUE(QFile::copy(Path("quillbar-vu-glibc"), QString::fromStdString(Program(copy))));
  // The read-only program folder sends the results to the data folder, read-only too.
  const std::string data = Program("data");
  ASSERT_TRUE(QDir().mkpath(QString::fromStdString(data + "/quillbar-vu")));
  const std::string results = data + "/quillbar-vu/DEVazez_" + CompilerName + ".csv";
  ReplaceFileAtomically(results, "\"Fragmentation Test\";MMOne;10;2000;\"20240101 10:00:00.000\"\r\n");
  std::vector<std::string> env = Offscreen;
  env.push_back("XDG_DATA_HOME=" + data);
  const TChildResult run = RunWithFolderReadOnly(dir_.path().toStdString(), {Program(copy), "-SmokeTest"}, env);
  if (!ReadOnlyRunPossible(run)) GTEST_SKIP() << "no mount namespace: " << run.Stderr;
  EXPECT_EQ(run.ExitCode, 1);
  EXPECT_NE(run.Stderr.find("The results could not be saved: Cannot lock " + results), std::string::npos)
      << run.Stderr;
}

// Without a display a batch switch runs on the offscreen platform by itself; anything
// else is refused with the list of switches instead of a window nobody can see.
TEST_F(WindowEndToEnd, WithoutADisplayABatchRunsHeadlessAndOtherCommandLinesAreRefused) {
  const std::vector<std::string> noDisplay{"DISPLAY=", "WAYLAND_DISPLAY=", "QT_QPA_PLATFORM="};
  // Without a runtime folder too, as on a server: Qt's notices of both stay off stderr.
  std::vector<std::string> server = noDisplay;
  server.push_back("XDG_RUNTIME_DIR=");
  const TChildResult smoke = RunChild({Program("quillbar-vu-glibc"), "-SmokeTest"}, server);
  EXPECT_EQ(smoke.ExitCode, 0) << smoke.Stderr;
  EXPECT_EQ(smoke.Stderr, "");
  const struct {
    std::vector<std::string> Args;
    std::vector<std::string> Env;
    std::string Reason;
  } refused[] = {
      {{"-smoke"}, noDisplay, "Unknown switch '-smoke'"},
      {{"-B", "extra"}, noDisplay, "Unknown switch 'extra'"},
      {{}, noDisplay, "Without a display the window needs a switch that ends it"},
      {{"-C"}, noDisplay, "Without a display the window needs a switch that ends it"},
      {{"/smoke"}, Offscreen, "Unknown switch '/smoke'"},
  };
  for (const auto& c : refused) {
    std::vector<std::string> argv = c.Args;
    argv.insert(argv.begin(), Program("quillbar-vu-glibc"));
    const TChildResult run = RunChild(argv, c.Env);
    EXPECT_EQ(run.ExitCode, 2) << c.Reason;
    EXPECT_EQ(run.Stderr.rfind(c.Reason + ". The switches are:\n  -B ", 0), 0u) << run.Stderr;
    EXPECT_NE(run.Stderr.find("\n  -SmokeTest   open the window and close it at once\n"), std::string::npos);
  }
  EXPECT_EQ(Files(), QStringList{"quillbar-vu-glibc"} << QString::fromStdString(std::string("quillbar-vu-glibc_") +
                                                                             CompilerName + "_" + MMName));
}

// "-B -R:2" without a display runs each benchmark twice: the first four rows are two of
// the first benchmark, then two of the second.
TEST_F(WindowEndToEnd, WithoutADisplayTheRunsSwitchRunsEachBenchmarkTwice) {
  const std::string results = Program(std::string("DEVazez_") + CompilerName + ".csv");
  int out[2];
  ASSERT_EQ(pipe(out), 0);
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(out[1], 1);
    close(out[0]);
    close(out[1]);
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    unsetenv("QT_QPA_PLATFORM");
    const std::string program = Program("quillbar-vu-glibc");
    execl(program.c_str(), program.c_str(), "-B", "-R:2", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(out[1]);
  std::FILE* progress = fdopen(out[0], "r");
  int started = 0;
  char line[4096];
  while (started < 5 && std::fgets(line, sizeof line, progress) != nullptr)
    started += std::string(line).find("Running Benchmark:") != std::string::npos;
  kill(pid, SIGKILL);
  int status = 0;
  waitpid(pid, &status, 0);
  std::fclose(progress);
  ASSERT_EQ(started, 5) << "the batch was refused or ended early";
  TResultsList list(results);
  list.ReloadResults();
  ASSERT_GE(list.ResultCount(), 4);
  EXPECT_EQ(list.Row(0).Benchmark, list.Row(1).Benchmark);
  EXPECT_EQ(list.Row(2).Benchmark, list.Row(3).Benchmark);
  EXPECT_NE(list.Row(1).Benchmark, list.Row(2).Benchmark);
}

// A batch killed after its third result keeps at least those three rows, and the file
// still reads back whole.
TEST_F(WindowEndToEnd, ABatchKilledAfterItsThirdResultKeepsItsRows) {
  const std::string results = Program(std::string("DEVazez_") + CompilerName + ".csv");
  for (const int signal : {SIGINT, SIGKILL}) {
    QFile::remove(QString::fromStdString(results));
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    const pid_t pid = fork();
    if (pid == 0) {
      dup2(out[1], 1);
      close(out[0]);
      close(out[1]);
      setenv("QT_QPA_PLATFORM", "offscreen", 1);
      const std::string program = Program("quillbar-vu-glibc");
      execl(program.c_str(), program.c_str(), "-B", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(out[1]);
    std::FILE* progress = fdopen(out[0], "r");
    // The fourth benchmark starts once the third result is recorded.
    int resultLines = 0, started = 0;
    char line[4096];
    while (started < 4 && std::fgets(line, sizeof line, progress) != nullptr) {
      resultLines += std::string(line).find("MTicks =") != std::string::npos;
      started += std::string(line).find("Running Benchmark:") != std::string::npos;
    }
    kill(pid, signal);
    int status = 0;
    waitpid(pid, &status, 0);
    std::fclose(progress);
    ASSERT_EQ(resultLines, 3) << "signal " << signal;
    EXPECT_TRUE(WIFSIGNALED(status)) << "signal " << signal;
    TResultsList list(results);
    ASSERT_NO_THROW(list.ReloadResults()) << "signal " << signal;
    EXPECT_GE(list.ResultCount(), 3) << "signal " << signal;
    EXPECT_EQ(list.Row(0).Benchmark, "Fragmentation Test");
  }
}

}  // namespace
