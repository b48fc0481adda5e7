// The window's batch switches run by the real executable without a display: the
// whole benchmark batch and the extra validation list.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "framework/BenchmarkClassUnit.h"
#include "framework/BuildNames.h"
#include "platform/Files.h"
#include "results/DelimitedText.h"
#include "tests/support/ChildProcess.h"

namespace {

class BatchEndToEnd : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(QFile::copy(QString::fromStdString(BinPath("quillbar-vu-glibc")), Path("quillbar-vu-glibc")));
    // The replay logs, linked beside the copy where the replays look first.
    const QDir bin(QString::fromLatin1(QB_BIN_DIR));
    for (const QString& log : bin.entryList({QStringLiteral("*_MMUsage.log")}, QDir::Files))
      ASSERT_TRUE(QFile::link(bin.filePath(log), dir_.filePath(log)));
  }
  std::string Path(const std::string& name) const { return dir_.filePath(QString::fromStdString(name)).toStdString(); }
  QString Path(const char* name) const { return dir_.filePath(QString::fromLatin1(name)); }

  // Run from the scratch folder, so that the challenge XML lands there too.
  TChildResult Run(const std::string& option) const {
    return RunChild({Path(std::string("quillbar-vu-glibc")), option}, {"QT_QPA_PLATFORM=offscreen"},
                    dir_.path().toStdString());
  }

  QTemporaryDir dir_;
};

int CountMatches(const std::string& text, const QString& pattern) {
  QRegularExpression expression(pattern, QRegularExpression::MultilineOption);
  int count = 0;
  for (auto it = expression.globalMatch(QString::fromStdString(text)); it.hasNext(); it.next()) ++count;
  return count;
}

TEST_F(BatchEndToEnd, BenchmarkBatchRecordsEveryRunAndPrintsEveryProgressLine) {
  const std::string summary = Path(std::string("BVSummary_") + CompilerName + ".txt");
  ReplaceFileAtomically(summary, "old summary\r\n");
  const TChildResult run = Run("-B");
  ASSERT_EQ(run.ExitCode, 0) << run.Stderr;
  int defaults = 0;
  for (NativeInt i = 0; i < BenchmarkRegistry.Length(); ++i) defaults += BenchmarkRegistry[i]->IsDefaultBenchmark();
  EXPECT_EQ(CountMatches(run.Stdout, QStringLiteral("^\\d\\d:\\d\\d:\\d\\d Running Benchmark: .*\\.\\.\\.$")), defaults);
  const int ran = CountMatches(run.Stdout, QStringLiteral("^\\d\\d:\\d\\d:\\d\\d .*  MTicks = +\\d+    Mem = +-?\\d+(~   | {4})Res = +-?\\d+~?$"));
  const int skipped = CountMatches(run.Stdout, QStringLiteral(": Skipped$"));
  EXPECT_EQ(ran + skipped, defaults);
  EXPECT_GT(ran, 0);
  EXPECT_NE(run.Stdout.find("***Running All Checked Benchmarks***\n"), std::string::npos);
  EXPECT_NE(run.Stdout.find("***All Checked Benchmarks Done***\n"), std::string::npos);
  EXPECT_NE(run.Stdout.find("Benchmark Time: "), std::string::npos);

  const std::vector<std::string> rows = SplitTextLines(ReadWholeFile(Path(std::string("DEVazez_") + CompilerName + ".csv")));
  EXPECT_EQ(static_cast<int>(rows.size()), ran);
  for (const std::string& row : rows) EXPECT_NE(row.find(std::string(";") + ResultMMName + ";"), std::string::npos) << row;
  const std::string text = ReadWholeFile(summary);
  EXPECT_EQ(text.rfind("Summary report for Memory Manager challenge ", 0), 0u) << text;
  EXPECT_NE(text.find(std::string("  ") + ResultMMName), std::string::npos) << text;
}

TEST_F(BatchEndToEnd, ExtraValidationsRunTheListAndPrintEveryLine) {
  const TChildResult run = Run("-EV");
  ASSERT_EQ(run.ExitCode, 0) << run.Stderr;
  // One progress line per step; a step whose child ended abnormally repeats its line with the reason.
  EXPECT_EQ(CountMatches(run.Stdout, QStringLiteral("^Running Validate(15|16|18|20|27|32)\\.\\.\\.( - Failed: [^(]*)?$")), 6)
      << run.Stdout;
  EXPECT_NE(run.Stdout.find("Validation Time: "), std::string::npos) << run.Stdout;
  // The results file is not touched by a validation batch.
  EXPECT_FALSE(FileExists(Path(std::string("DEVazez_") + CompilerName + ".csv")));
}

}  // namespace
