// The validation entry over both lists in the window, and two runs of the real glibc
// executable in a folder of their own, each adding its own validation entry.
#include <gtest/gtest.h>

#include <QPushButton>

#include "platform/Files.h"
#include "results/ChallengeXml.h"
#include "results/DelimitedText.h"
#include "sysinfo/SystemInfoUnit.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestSupport.h"
#include "tests/ui/UiTestSupport.h"
#include "validation/MMValidation.h"

namespace {

using TLines = std::vector<std::string>;

TLines LinesOf(const std::string& file) { return SplitTextLines(ReadWholeFile(file)); }

// The first list alone leaves the extra result blank, the second fills it in beside the first, and
// a repeat of the first leaves both lines as they were instead of starting another entry.
TEST(ChallengeXmlWindowLong, BothListsAndTheirRepeatsFillTheOneEntryOfTheProgramRun) {
  TScratchFolder current(true);
  TFormFolder folder;
  auto form = NewForm(folder);
  // Every child ends at once without a report, so every validation fails quickly.
  form->Validation().ChildCommand = {"/bin/false"};
  form->Validation().Pause = [](std::uint32_t) {};
  // One entry makes 3 opening lines, 6 of its own and 3 closing ones, 12 in all, so the two
  // results stand at indexes 6 and 7. Any other count gives an empty list rather than a range past
  // the end.
  const auto entryLines = [] {
    const TLines lines = LinesOf(ChallengeXmlFileName);
    EXPECT_EQ(lines.size(), 12u);
    return lines.size() == 12u ? TLines(lines.begin() + 6, lines.begin() + 8) : TLines{};
  };
  form->ValidateButton->click();
  ASSERT_FALSE(form->ValidationFailures.empty());
  EXPECT_EQ(entryLines(), (TLines{"<result>FAILED: " + form->ValidationFailures + "</result>", "<extraresult> </extraresult>"}));
  form->ExtraValidateButton->click();
  const TLines both{"<result>FAILED: " + form->ValidationFailures + "</result>",
                    "<extraresult>FAILED: " + form->ExtraValidationFailures + "</extraresult>"};
  EXPECT_EQ(entryLines(), both);
  form->ValidateButton->click();
  EXPECT_EQ(entryLines(), both);
  EXPECT_EQ(ReadWholeFile(ChallengeXmlBackupName), ReadWholeFile(ChallengeXmlFileName));
}

// The outcome that a batch printed: its "Failed Validations: " line, or none.
std::string PrintedOutcome(const std::string& output) {
  const std::string marker = "Failed Validations: ";
  const std::size_t at = output.find(marker);
  if (at == std::string::npos) return ValidationOutcome("");
  const std::size_t end = output.find('\n', at);
  // With the marker at 100 and the newline at 135, the marker's 20 characters are skipped and the
  // 15 from 120 on are taken. Without a newline, end is npos, the count is huge and substr stops
  // at the end of the text.
  return ValidationOutcome(output.substr(at + marker.size(), end - at - marker.size()));
}

TEST(ChallengeXmlEndToEnd, EveryRunOfTheProgramAddsItsOwnEntryInTheCurrentFolder) {
  TScratchFolder folder;
  // The executable lies in a folder other than the working folder, so the last check can tell that
  // the file is not written beside the program.
  TScratchFolder programFolder;
  const std::string program = programFolder.CopyExecutableWithWindow(ManagerExecutable("glibc"));
  const TFileVersion version = ReadFileVersion(program);
  const std::string opening = "<validation version=\"" + std::to_string(version.Major) + "." +
                              std::to_string(version.Minor) + "." + std::to_string(version.Release) +
                              "\" compiler=\"" + CompilerName + "\" MM=\"" + MMName + "\">";
  std::vector<std::string> outcomes;
  for (int run = 0; run < 2; ++run) {
    const TChildResult result = RunChild({program, "-EV"}, {"QT_QPA_PLATFORM=offscreen"}, folder.Path());
    ASSERT_EQ(result.ExitCode, 0) << result.Stderr;
    outcomes.push_back(PrintedOutcome(result.Stdout));
  }
  const TLines lines = LinesOf(folder.File(ChallengeXmlFileName));
  // 3 opening lines, two entries of 6 and 3 closing lines make 18. The indexes below reach 17, so
  // a shorter file has to stop the test here.
  ASSERT_EQ(lines.size(), 18u);
  EXPECT_EQ(TLines(lines.begin(), lines.begin() + 3), (TLines{"<mmchallenge>", "<devazez>", "<validations>"}));
  for (std::size_t entry = 0; entry < 2; ++entry) {
    // Entry 0 takes indexes 3 to 8 and entry 1 takes 9 to 14.
    const std::size_t at = 3 + 6 * entry;
    EXPECT_EQ(lines[at], opening);
    EXPECT_EQ(lines[at + 1].rfind("<cpu ", 0), 0u) << lines[at + 1];
    EXPECT_EQ(lines[at + 2], "<os>" + OSDescription() + "</os>");
    // A run with -EV fills only the extra result, so this one stays blank.
    EXPECT_EQ(lines[at + 3], "<result> </result>");
    EXPECT_EQ(lines[at + 4], "<extraresult>" + outcomes[entry] + "</extraresult>");
    EXPECT_EQ(lines[at + 5], "</validation>");
  }
  EXPECT_EQ(TLines(lines.begin() + 15, lines.end()), (TLines{"</validations>", "</devazez>", "</mmchallenge>"}));
  EXPECT_EQ(ReadWholeFile(folder.File(ChallengeXmlBackupName)), ReadWholeFile(folder.File(ChallengeXmlFileName)));
  EXPECT_FALSE(FileExists(programFolder.File(ChallengeXmlFileName)));
}

}  // namespace
