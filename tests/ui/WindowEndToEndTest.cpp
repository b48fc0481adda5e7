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

namespace {

const std::vector<std::string> Offscreen{"QT_QPA_PLATFORM=offscreen"};

class WindowEndToEnd : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(QFile::copy(QString::fromStdString(BinPath("quillbar-vu-glibc")), Path("quillbar-vu-glibc")));
  }
  QString Path(const char* name) const { return dir_.filePath(QString::fromLatin1(name)); }
  std::string Program(const std::string& name) const { return dir_.filePath(QString::fromStdString(name)).toStdString(); }
  QStringList Files() const { return QDir(dir_.path()).entryList(QDir::Files, QDir::Name); }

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
  QFile file(QString::fromStdString(results));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("\"Fragmentation Test\";MMOne;ten;2000;\"20240101 10:00:00.000\"\r\n");
  file.close();
  TChildResult run = RunChild({Program("quillbar-vu-glibc"), "-B"}, Offscreen);
  EXPECT_EQ(run.ExitCode, 1);
  EXPECT_NE(run.Stderr.find("'ten' is not a valid integer value"), std::string::npos) << run.Stderr;
  EXPECT_EQ(run.Stdout.find("***Running All Checked Benchmarks***"), std::string::npos);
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
