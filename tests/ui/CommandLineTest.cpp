// The batch switches on the main window: which command each command line presses,
// and whether the program ends or stays open. These tests end the message loop, which
// stops every later nested loop of the process, so they have an executable of their own.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTreeWidget>
#include <iterator>
#include <fstream>

#include "framework/BenchmarkClassUnit.h"
#include "framework/BuildNames.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/QuillbarApplication.h"

namespace {

bool Exists(const std::string& path) { return QFile::exists(QString::fromStdString(path)); }

// Reads in binary so that "\r\n" is not altered. A file that can't be opened reads as an empty
// string, so a test that expects an empty file also has to check that the file exists.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The temporary stream closes at the end of the statement, so the contents are in the file when
// the function returns.
void WriteFile(const std::string& path, const std::string& contents) {
  std::ofstream(path, std::ios::binary) << contents;
}

// Values copied out of a window that no longer exists once RunCommandLine has returned.
struct TCommandLineOutcome {
  QStringList Progress;
  bool Ended;
  bool Visible;
  int ExitCode;
};

// Creates the window with these arguments, clears the check marks so that a benchmark
// batch runs nothing, and lets the posted command-line event run.
TCommandLineOutcome RunCommandLine(const TFormFolder& folder, std::vector<std::string> arguments) {
  // The command line has not acted yet when NewForm returns: its event is only posted. That gap
  // lets the test clear the check marks first, without which "-B" would run whatever benchmarks
  // are checked.
  auto form = NewForm(folder, std::move(arguments));
  form->PopupClearAllCheckMarks->trigger();
  form->show();
  // Delivers only the events posted to this form and enters no event loop, so the batch has
  // finished when the call returns.
  QCoreApplication::sendPostedEvents(form.get());
  return {MemoLines(form->mResults), form->ProgramEnded, form->isVisible(), form->ProgramExitCode};
}

// The whole progress text of a batch with nothing checked. With checked benchmarks, their lines
// stand between these two.
const QStringList Banners{"***Running All Checked Benchmarks***", "***All Checked Benchmarks Done***"};

TEST(BenchmarkFormCommandLine, DashOrSlashBInAnyCaseRunsTheBenchmarksAndEnds) {
  for (const char* b : {"-b", "/B", "-B", "/b"}) {
    // A new folder for each spelling, so a summary file found below can't be left over from the
    // pass before.
    TFormFolder folder;
    const TCommandLineOutcome outcome = RunCommandLine(folder, {b});
    EXPECT_EQ(outcome.Progress, Banners) << b;
    EXPECT_TRUE(outcome.Ended) << b;
    EXPECT_EQ(outcome.ExitCode, 0) << b;
    EXPECT_TRUE(Exists(folder.Files().SummaryFile)) << b;
  }
}

// The switch has to match as a whole: "-Bx" is not taken as "-B" with something after it.
TEST(BenchmarkFormCommandLine, BWithMoreCharactersStartsNothing) {
  TFormFolder folder;
  const TCommandLineOutcome outcome = RunCommandLine(folder, {"-Bx"});
  EXPECT_TRUE(outcome.Progress.isEmpty());
  EXPECT_FALSE(outcome.Ended);
  EXPECT_TRUE(outcome.Visible);
}

TEST(BenchmarkFormCommandLine, BWithVRunsOnlyTheBenchmarks) {
  TFormFolder folder;
  // The form is never shown here, and the batch runs all the same, since it hangs on the posted
  // event and not on visibility.
  auto form = NewForm(folder, {"-V", "/b"});
  form->PopupClearAllCheckMarks->trigger();
  QCoreApplication::sendPostedEvents(form.get());
  EXPECT_EQ(MemoLines(form->mResults), Banners);
  EXPECT_TRUE(MemoLines(form->MemoValidation).isEmpty());
  // Fails if either of the two validations has run.
  EXPECT_FALSE(form->ValidationDone || form->ExtraValidationDone);
  EXPECT_TRUE(form->ProgramEnded);
}

TEST(BenchmarkFormCommandLine, SmokeTestWithAnythingOnlyCloses) {
  TFormFolder folder;
  // The smoke test wins over the other switches wherever it stands: "-B" would have left banners
  // and a summary file. The window is closed, yet ProgramEnded stays false, so the two are
  // separate states.
  const TCommandLineOutcome outcome = RunCommandLine(folder, {"-B", "-C", "/smoketest"});
  EXPECT_TRUE(outcome.Progress.isEmpty());
  EXPECT_FALSE(outcome.Visible);
  EXPECT_FALSE(outcome.Ended);
  EXPECT_FALSE(Exists(folder.Files().SummaryFile));
}

TEST(BenchmarkFormCommandLine, UnknownArgumentsLeaveTheWindowOpen) {
  TFormFolder folder;
  // Near misses of "-B": a letter without a dash or slash, a double dash, a dash alone, and a
  // longer word that begins with B.
  const TCommandLineOutcome outcome = RunCommandLine(folder, {"B", "--x", "-", "/Bench"});
  EXPECT_TRUE(outcome.Progress.isEmpty());
  EXPECT_FALSE(outcome.Ended);
  EXPECT_TRUE(outcome.Visible);
}

TEST(BenchmarkFormCommandLine, CAloneEmptiesTheResultsAndStaysOpen) {
  TFormFolder folder;
  // The name of a registered benchmark, so that the stored row belongs to one the window knows.
  const std::string name = BenchmarkRegistry[0]->GetBenchmarkName();
  // Has to be written before NewForm, because FormCreate loads the results. The count of 1 below
  // shows that the row was read and that "-c" waits for the posted event.
  WriteFile(folder.Files().ResultsFile, "\"" + name + "\";MMOne;100;2000;\"20240101 10:00:00.000\"\r\n");
  auto form = NewForm(folder, {"-c"});
  ASSERT_EQ(form->ResultCount(), 1);
  EXPECT_FALSE(form->MemoScores->toPlainText().isEmpty());
  QCoreApplication::sendPostedEvents(form.get());
  EXPECT_EQ(form->ResultCount(), 0);
  EXPECT_EQ(form->ListViewResults->topLevelItemCount(), 0);
  // ReadFile also gives "" for a missing file, so this line is what tells an emptied file from a
  // deleted one.
  EXPECT_TRUE(Exists(folder.Files().ResultsFile));
  EXPECT_EQ(ReadFile(folder.Files().ResultsFile), "");
  EXPECT_TRUE(form->MemoScores->toPlainText().isEmpty());
  EXPECT_FALSE(form->ProgramEnded);
}

TEST(BenchmarkFormCommandLine, AFailedBatchWithoutADisplayClosesTheWindowKeepingTheResults) {
  TQuickClass quick;
  // Declared after the class it points to and before the form, so the form goes first, then the
  // registry entry is restored, and the class goes last.
  TRegistrySubstitute substitute(0, quick);
  TFormFolder folder;
  TBenchmarkFormFiles files = folder.Files();
  files.SummaryFile = folder.Path("missing-folder/summary.txt");  // the command fails at its end
  EnsureTestApplication();
  // Built by hand, with the same steps as NewForm, because NewForm takes its paths from the folder
  // and could not be given the changed summary path.
  TfBenchmark form({"-B"}, files);
  form.Pause = NoPause;
  form.BenchmarkChildCommand.clear();
  form.FormCreate();
  form.PopupClearAllCheckMarks->trigger();
  // Row 0 of the list stands for registry entry 0, which is the quick class here. The substitute
  // therefore has to be in place before FormCreate.
  form.ListViewBenchmarks->topLevelItem(0)->setCheckState(0, Qt::Checked);
  form.show();
  // A row that exists only in the window so far. Finding it in the file afterwards shows that the
  // failed batch still saved its results.
  form.RecordResult({"Quick test bench", "MMTwo", "20240101 10:01:00.000", 1, 2, 3, {}});
  QCoreApplication::sendPostedEvents(&form);
  EXPECT_NE(TQuillbarApplication::LastReportedError().indexOf(QStringLiteral("summary.txt")), -1)
      << TQuillbarApplication::LastReportedError().toStdString();
  // The error closes the window without setting ProgramEnded, unlike a batch that completes.
  EXPECT_FALSE(form.ProgramEnded);
  EXPECT_FALSE(form.isVisible());
  // The rows recorded before the error, and the benchmark's own, are in the file.
  const std::string saved = ReadFile(files.ResultsFile);
  EXPECT_NE(saved.find(";MMTwo;"), std::string::npos) << saved;
  EXPECT_NE(saved.find("\"Quick test bench\";" + std::string(ResultMMName) + ";"), std::string::npos) << saved;
}

// A benchmark's error ends that benchmark: the batch runs the rest of the list, saves,
// writes the summary and ends with exit code 1.
TEST(BenchmarkFormCommandLine, ABenchmarkErrorEndsOnlyItsBenchmarkAndTheBatchExitsWithOne) {
  TFailingClass failing;
  TQuickClass quick;
  // The failing class comes first in the list, so a result from the quick one proves that the
  // batch went on after the error.
  TRegistrySubstitute first(0, failing), second(1, quick);
  TFormFolder folder;
  auto form = NewForm(folder, {"-B"});
  form->PopupClearAllCheckMarks->trigger();
  form->ListViewBenchmarks->topLevelItem(0)->setCheckState(0, Qt::Checked);
  form->ListViewBenchmarks->topLevelItem(1)->setCheckState(0, Qt::Checked);
  form->show();
  QCoreApplication::sendPostedEvents(form.get());
  EXPECT_TRUE(form->ProgramEnded);
  EXPECT_EQ(form->ProgramExitCode, 1);
  const QStringList progress = MemoLines(form->mResults);
  // Start banner, error line, result line, end banner. An assertion, because the indexes below
  // need all four entries.
  ASSERT_EQ(progress.size(), 4);
  EXPECT_TRUE(progress[1].startsWith(QStringLiteral("Failing test bench: Out of memory under the "))) << "with its remedy";
  EXPECT_TRUE(progress[2].contains(QStringLiteral("Quick test bench"))) << progress[2].toStdString();
  EXPECT_EQ(progress[3], Banners[1]);
  // The failed benchmark leaves no row, only its progress line.
  EXPECT_EQ(form->ResultCount(), 1);
  EXPECT_NE(ReadFile(folder.Files().ResultsFile).find("\"Quick test bench\";"), std::string::npos);
  EXPECT_TRUE(Exists(folder.Files().SummaryFile));
}

TEST(BenchmarkFormCommandLine, RColonNSetsTheRunsPerBenchmarkOrEndsWithTwo) {
  TFormFolder folder;
  auto form = NewForm(folder, {"-R:4"});
  QCoreApplication::sendPostedEvents(form.get());
  EXPECT_EQ(form->RunsPerBenchmarkEdit->value(), 4);
  EXPECT_FALSE(form->ProgramEnded) << "without an action the window stays open";

  // Zero runs is refused before the batch starts: even the start banner is absent, and exit code 2
  // sets this apart from the 1 of a benchmark error.
  const TCommandLineOutcome refused = RunCommandLine(folder, {"-B", "-R:0"});
  EXPECT_TRUE(refused.Ended);
  EXPECT_EQ(refused.ExitCode, 2);
  EXPECT_TRUE(refused.Progress.isEmpty()) << "nothing ran";
}

TEST(BenchmarkFormCommandLine, NoArgumentsPostNothing) {
  TFormFolder folder;
  auto form = NewForm(folder);
  // With nothing checked, a batch started by mistake would still write its banners, so the empty
  // progress text below shows that none began.
  form->PopupClearAllCheckMarks->trigger();
  QCoreApplication::sendPostedEvents(form.get());
  EXPECT_FALSE(form->BatchMode);
  EXPECT_TRUE(form->mResults->toPlainText().isEmpty());
}

}  // namespace
