// The real executable's window on the offscreen platform, started from a folder of
// its own: the smoke test, the executable copy, and a creation error without a display.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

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

}  // namespace
