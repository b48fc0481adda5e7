// The main window's challenge XML steps on the offscreen platform, in a scratch folder
// that is the current folder: loading at creation, the benchmark entry of the session,
// the validation entry, errors of the save.
#include <gtest/gtest.h>

#include <QPushButton>
#include <filesystem>

#include "platform/Files.h"
#include "results/ChallengeXml.h"
#include "results/DelimitedText.h"
#include "tests/support/TestSupport.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/QuillbarApplication.h"
#include "validation/MMValidation.h"

namespace {

using TLines = std::vector<std::string>;

// The name is relative, so this reads from whatever folder is current, which is the scratch folder
// for as long as the fixture lives.
TLines FileLines() { return SplitTextLines(ReadWholeFile(ChallengeXmlFileName)); }

// The opening tag, the processor fragment and the operating-system line of this build.
TLines EntryHead(const std::string& tag) {
  // Asked from the running build instead of being fixed text, so the expected head holds on
  // whichever machine and compiler the test runs.
  const TBuildDescription build = DescribeThisBuild();
  return {"<" + tag + " version=\"" + build.Version + "\" compiler=\"" + build.Compiler + "\" MM=\"" + build.MM + "\">",
          build.ProcessorFragment, "<os>" + build.OS + "</os>"};
}

TLines Join(std::initializer_list<TLines> parts) {
  TLines lines;
  for (const TLines& part : parts) lines.insert(lines.end(), part.begin(), part.end());
  return lines;
}

// The row number counts the whole list, rows loaded from the results file included. Values go in
// unescaped, so the line matches only for rows without characters that XML must escape.
std::string ResultLine(const TfBenchmark& form, int row) {
  const BenchmarkResult& r = form.Results.Row(row);
  return "<result name=\"" + r.Benchmark + "\" time=\"" + r.TimeRan + "\" mticks=\"" + r.Ticks + "\" mem=\"" +
         r.Peak + "\" />";
}

// Every child ends at once without a report, so every validation fails quickly.
void FailEveryValidation(TfBenchmark& form) {
  form.Validation().ChildCommand = {"/bin/false"};
  // The pause does nothing, so any wait the validation makes through it takes no time here.
  form.Validation().Pause = [](std::uint32_t) {};
}

class ChallengeXmlForm : public testing::Test {
 protected:
  // Declared before the form's folder and so destroyed after it; a form made in a test body is
  // gone before either.
  TScratchFolder current{true};
  TFormFolder folder;
};

TEST_F(ChallengeXmlForm, CreationLoadsTheDocumentOfTheCurrentFolderAndWritesNothing) {
  const std::string text = "<mmchallenge>\r\n<older/>\r\n</mmchallenge>\r\n";
  ReplaceFileAtomically(ChallengeXmlFileName, text);
  auto form = NewForm(folder);
  // No line closes devazez, so loading puts the empty pair before the last line: three lines on
  // disk become five in memory, and the file keeps its three.
  EXPECT_EQ(form->ChallengeXml.LinesForTests(),
            (TLines{"<mmchallenge>", "<older/>", "<devazez>", "</devazez>", "</mmchallenge>"}));
  EXPECT_FALSE(form->BenchmarkEntryAdded);
  EXPECT_EQ(ReadWholeFile(ChallengeXmlFileName), text);
  EXPECT_FALSE(FileExists(ChallengeXmlBackupName));
}

TEST_F(ChallengeXmlForm, TheFirstResultAddsTheEntryAndEveryResultRewritesItsLines) {
  TQuickClass quick;
  TRegistrySubstitute substitute(0, quick);
  // This row becomes row 0 and belongs to an earlier session. The first click therefore brings the
  // count to 2 with the new run in row 1, and row 0 must not appear in the document.
  ReplaceFileAtomically(folder.Files().ResultsFile, "\"Quick test bench\";older-mm;5;6;\"20240101 10:00:00.000\"\r\n");
  auto form = NewForm(folder);
  form->bRunSelectedBenchmark->click();
  EXPECT_TRUE(form->BenchmarkEntryAdded);
  ASSERT_EQ(form->ResultCount(), 2);
  const TLines head = EntryHead("benchmark");
  EXPECT_EQ(FileLines(), Join({{"<mmchallenge>", "<devazez>", "<benchmarks>"}, head, {ResultLine(*form, 1)},
                               {"</benchmark>", "</benchmarks>", "</devazez>", "</mmchallenge>"}}));
  // The second run goes into the entry that is already there: the head still occurs once, now
  // followed by rows 1 and 2.
  form->bRunSelectedBenchmark->click();
  ASSERT_EQ(form->ResultCount(), 3);
  EXPECT_EQ(FileLines(), Join({{"<mmchallenge>", "<devazez>", "<benchmarks>"}, head,
                               {ResultLine(*form, 1), ResultLine(*form, 2)},
                               {"</benchmark>", "</benchmarks>", "</devazez>", "</mmchallenge>"}}));
  EXPECT_EQ(ReadWholeFile(ChallengeXmlBackupName), ReadWholeFile(ChallengeXmlFileName));
}

TEST_F(ChallengeXmlForm, ASkippedBenchmarkReachesNeitherStep) {
  TUnrunnableClass unrunnable;
  TRegistrySubstitute substitute(0, unrunnable);
  auto form = NewForm(folder);
  form->bRunSelectedBenchmark->click();
  EXPECT_FALSE(form->BenchmarkEntryAdded);
  EXPECT_FALSE(FileExists(ChallengeXmlFileName));
  EXPECT_EQ(IndexOfLine(form->ChallengeXml.LinesForTests(), "<benchmarks>"), -1);
}

// A challenge file that cannot be written is found before any work is done.
TEST_F(ChallengeXmlForm, AnUnwritableFileRefusesTheRunAndTheValidationsBeforeTheyStart) {
  TQuickClass quick;
  TRegistrySubstitute substitute(0, quick);
  // A folder with something in it cannot be replaced by a file, so every save under this name must
  // fail.
  std::filesystem::create_directories(std::string(ChallengeXmlFileName) + "/in-the-way");
  auto form = NewForm(folder);
  for (QPushButton* button : {form->bRunSelectedBenchmark, form->bRunAllCheckedBenchmarks, form->ValidateButton}) {
    const QString caption = button->text();
    button->click();
    EXPECT_TRUE(TQuillbarApplication::LastReportedError().contains(QStringLiteral("MMChallenge.xml is not a regular file")))
        << TQuillbarApplication::LastReportedError().toStdString();
    EXPECT_EQ(button->text(), caption);
  }
  EXPECT_EQ(form->ResultCount(), 0);
  EXPECT_FALSE(form->ValidationDone);
  EXPECT_FALSE(FileExists(folder.Files().ResultsFile));
  // A null override cursor shows that no wait cursor was left behind by a refused click.
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST_F(ChallengeXmlForm, TheFirstListRunAddsTheValidationEntryAndLaterRunsUpdateIt) {
  auto form = NewForm(folder);
  FailEveryValidation(*form);
  form->ExtraValidateButton->click();
  ASSERT_FALSE(form->ExtraValidationFailures.empty());
  // Only the extra list runs here, so the normal result keeps the single space it was created
  // with.
  const TLines expected = Join({{"<mmchallenge>", "<devazez>", "<validations>"}, EntryHead("validation"),
                                {"<result> </result>", "<extraresult>FAILED: " + form->ExtraValidationFailures + "</extraresult>",
                                 "</validation>", "</validations>", "</devazez>", "</mmchallenge>"}});
  EXPECT_EQ(FileLines(), expected);
  // The same failures give the same document. A second entry instead of an update would add six
  // lines and break the comparison.
  form->ExtraValidateButton->click();
  EXPECT_EQ(FileLines(), expected);
  EXPECT_EQ(ReadWholeFile(ChallengeXmlBackupName), ReadWholeFile(ChallengeXmlFileName));
  // Each failed name ends with a semicolon, so counting semicolons counts failures: two names give
  // 2 in the caption.
  EXPECT_EQ(form->ExtraValidateButton->text(),
            QStringLiteral("Fails Extra Validations (%1)").arg(QString::fromStdString(form->ExtraValidationFailures).count(u';')));
}

}  // namespace
