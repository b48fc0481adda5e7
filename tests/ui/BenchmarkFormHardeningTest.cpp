// The main window's hardening checks (Run menu): the real glibc build's list as the
// console reports it, on the validation page; nothing recorded; Stop ends it at once.
#include <gtest/gtest.h>

#include <QAction>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTimer>

#include "platform/Files.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestSupport.h"
#include "tests/ui/UiTestSupport.h"
#include "validation/HardeningChecks.h"

namespace {

int CheckRuns() {
  int runs = 0;
  for (const THardeningCheck& check : HardeningChecks()) runs += static_cast<int>(check.Sizes.size());
  return runs;
}

class BenchmarkFormHardening : public testing::Test {
 protected:
  void SetUp() override {
    form = NewForm(folder);
    form->HardeningChildCommand = {BinPath("quillbar-vu-glibc"), HardeningChildOption};
  }
  TScratchFolder current{true};  // the challenge file would go here
  TFormFolder folder;
  std::unique_ptr<TfBenchmark> form;
};

TEST_F(BenchmarkFormHardening, TheRunMenuShowsTheConsolesReportAndRecordsNothing) {
  const std::vector<std::string> xmlBefore = form->ChallengeXml.LinesForTests();
  const QString validateCaption = form->ValidateButton->text();
  ASSERT_TRUE(form->MenuHardening->isEnabled());
  form->MenuHardening->trigger();

  const QStringList lines = MemoLines(form->MemoValidation);
  ASSERT_EQ(lines.size(), CheckRuns() + 2) << lines.join('\n').toStdString();
  EXPECT_EQ(lines.first(), QStringLiteral("Hardening checks of glibc-2.36 (a report: nothing here passes or fails)"));
  // The console's report of the same build, check by check and size by size. (Some
  // outcomes depend on where the kernel put the pages, and differ from run to run.)
  // A copy, so that the console's report file stays out of the build's folder.
  TScratchFolder scratch;
  const TChildResult console = RunChild({scratch.CopyExecutable(BinPath("quillbar-vu-glibc")), "--hardening"});
  ASSERT_EQ(console.ExitCode, 0) << console.Stderr;
  const QStringList consoleLines = QString::fromStdString(console.Stdout).split(u'\n', Qt::SkipEmptyParts);
  ASSERT_EQ(consoleLines.size(), lines.size());
  const int checkAndSize = static_cast<int>(consoleLines[1].indexOf(QStringLiteral("8 B")) + 9);
  for (int i = 1; i < lines.size() - 1; ++i) EXPECT_EQ(lines[i].left(checkAndSize), consoleLines[i].left(checkAndSize)) << i;
  EXPECT_EQ(lines[1], consoleLines[1]) << "glibc stops the immediate double free alike every time";
  const QRegularExpression summary(QStringLiteral("^glibc-2.36: stopped \\d+ of (\\d+), crashed \\d+, not caught \\d+, timed out \\d+$"));
  EXPECT_EQ(summary.match(lines.last()).captured(1), summary.match(consoleLines.last()).captured(1)) << lines.last().toStdString();
  EXPECT_TRUE(summary.match(lines.last()).hasMatch());
  EXPECT_TRUE(lines.join('\n').contains(QStringLiteral("double free detected"))) << "glibc's own message";
  EXPECT_EQ(form->PageControl1->currentWidget(), form->TabSheetValidation);
  EXPECT_TRUE(form->RunTimeEdit->text().startsWith(QStringLiteral("Hardening Time: ")));

  // A report: no row, no results file, the challenge XML and the validation captions untouched.
  EXPECT_EQ(form->ResultCount(), 0);
  EXPECT_FALSE(FileExists(folder.Files().ResultsFile));
  EXPECT_EQ(form->ChallengeXml.LinesForTests(), xmlBefore);
  EXPECT_FALSE(form->ValidationDone || form->ExtraValidationDone);
  EXPECT_EQ(form->ValidateButton->text(), validateCaption);
  EXPECT_TRUE(form->bRunSelectedBenchmark->isEnabled() && form->MenuHardening->isEnabled());
  EXPECT_FALSE(form->bStop->isEnabled());
}

TEST_F(BenchmarkFormHardening, StopEndsTheRunningCheckAtOnceAndReportsNoOutcomeForIt) {
  // Every check hangs until it is ended.
  form->HardeningChildCommand = {"/bin/sh", "-c", "exec sleep 60"};
  QElapsedTimer stopped;
  QString progressWhileRunning;
  QTimer::singleShot(500, form.get(), [&] {
    progressWhileRunning = form->lRunProgress->text();
    stopped.start();
    form->bStop->click();
  });
  form->MenuHardening->trigger();
  EXPECT_LT(stopped.elapsed(), 15000) << "the check of a minute ended long before its end";
  EXPECT_EQ(progressWhileRunning, QStringLiteral("Hardening check 1 of %1: Double free, immediate, 8 B").arg(CheckRuns()));
  const QStringList lines = MemoLines(form->MemoValidation);
  ASSERT_EQ(lines.size(), 2) << lines.join('\n').toStdString();
  EXPECT_EQ(lines.last(), QStringLiteral("Hardening checks stopped"));
  EXPECT_TRUE(form->RunTimeEdit->text().startsWith(QStringLiteral("Stopped; Hardening Time: ")));
  EXPECT_TRUE(form->MenuHardening->isEnabled());
}

}  // namespace
