// The score reports and the regional settings behind their numbers and dates.
#include <gtest/gtest.h>

#include <algorithm>

#include "framework/BuildNames.h"
#include "platform/Files.h"
#include "results/DelimitedText.h"
#include "results/ScoreReports.h"
#include "sysinfo/SystemInfoUnit.h"
#include "tests/support/TestSupport.h"

namespace {

// Settings unlike the "C" locale in every item.
class TCommaSettings : public TRegionalSettings {
 public:
  std::string DecimalSeparator() const override { return ","; }
  std::string TimeSeparator() const override { return "."; }
  // The month number stays visible in the made-up name, so a wrong or zero-based month shows up in
  // the expected text: March must come out as "M3".
  std::string ShortMonthName(int month) const override { return "M" + std::to_string(month); }
  // Only the separators and month names are invented here; text comparison is passed on to the
  // user's own settings.
  int CompareText(const std::string& a, const std::string& b) const override {
    return UserRegionalSettings().CompareText(a, b);
  }
};

const TCommaSettings Comma;
// Month, day, hour, minute and second are all single digits, so each format token shows whether it
// pads with a zero.
const TLocalTime Time{2026, 3, 5, 9, 7, 3, 4};

// Builds one results line in field order: benchmark, manager, ticks, peak, time. The time is the
// same "t" in each row, because the scores expected below differ only through ticks and peak.
std::string Row(const std::string& benchmark, const std::string& mm, int ticks, int peak) {
  return JoinDelimitedText({benchmark, mm, std::to_string(ticks), std::to_string(peak), "t"});
}

// The worked example: A and B on one benchmark of speed weight 0.5.
void LoadExample(TScoreModel& model) {
  // A is best in both measures and so scores 100. B takes twice the ticks, which gives a speed
  // score of 100 / 200 = 50,0. Its memory score is 91,3, and at weight 0.5 the combined score is
  // 0.5 * 50 + 0.5 * 91.3 = 70.65, printed as 70,7.
  model.ResultLines = {Row("ReallocMem benchmark", "A", 100, 1000), Row("ReallocMem benchmark", "B", 200, 3000)};
  model.CalculateScores();
}

// Eleven lines: three blocks of a heading and two managers, with a blank line between blocks but
// none after the last. Tests below use both the text and its size, so a change here moves their
// line counts too.
const TTextLines ExampleScoresText = {
    "Combined Score: (Scaled so that the winner = 100%)",
    "  A           :  100,0  (ran 1 of 46)",
    "  B           :   70,7  (ran 1 of 46)",
    "",
    "Speed Score: (Scaled so that the winner = 100%)",
    "  A           :  100,0  (ran 1 of 46)",
    "  B           :   50,0  (ran 1 of 46)",
    "",
    "Memory Score: (Scaled so that the winner = 100%)",
    "  A           :  100,0  (ran 1 of 46)",
    "  B           :   91,3  (ran 1 of 46)",
};

// ---- Regional settings ----

TEST(RegionalSettings, FormatFixedUsesTheDecimalSeparatorAndNeverCuts) {
  // The last argument is a minimum width filled from the left: "70,7" has four characters and gets
  // two spaces to reach six.
  EXPECT_EQ(FormatFixed(Comma, 70.652, 1, 6), "  70,7");
  // Eight characters do not fit into a width of six; the number is printed whole rather than
  // shortened, at the cost of the column.
  EXPECT_EQ(FormatFixed(Comma, 123456.78, 1, 6), "123456,8");
  EXPECT_EQ(FormatFixed(Comma, 0.0, 2, 6), "  0,00");
  // -1.25 is exact in binary, so this is a true tie, and it goes to the even digit: -1,2 and not
  // -1,3. Without a width there is no padding.
  EXPECT_EQ(FormatFixed(Comma, -1.25, 1), "-1,2");
  EXPECT_EQ(FormatFixed(Comma, 100, 1), "100,0");
}

TEST(RegionalSettings, FormatDateTimeTokens) {
  // "nn" stands for minutes, since "mmm" is taken by the month name. The colon in the format is
  // replaced by the settings' time separator, and "HH" gives the same two digits as "hh".
  EXPECT_EQ(FormatDateTime(Comma, "d mmm yyyy HH:nn", Time), "5 M3 2026 09.07");
  EXPECT_EQ(FormatDateTime(Comma, "  yyyy-mmm-dd hh:nn:ss", Time), "  2026-M3-05 09.07.03");
  const TLocalTime late{987, 12, 31, 23, 59, 58, 0};
  // A year below 1000 is filled to four digits, and a letter that is no token, here "x", is copied
  // as it stands. With day 31, "dd" and "d" agree.
  EXPECT_EQ(FormatDateTime(Comma, "dd/d yyyy hh:nn:ss x", late), "31/31 0987 23.59.58 x");
}

TEST(RegionalSettings, CLibraryLocaleInTheCLocale) {
  // The test environment runs in the "C" locale unless LANG or LC_ALL names another.
  const char* lang = std::getenv("LC_ALL");
  // LC_ALL overrides LANG, so LANG is read only when LC_ALL is unset or empty; an empty variable
  // counts as unset.
  if (lang == nullptr || *lang == '\0') lang = std::getenv("LANG");
  // Searching backwards from position 0 can match only at the start, so this is a prefix test:
  // "C.UTF-8" runs the test, while "en_US.UTF-8" skips it.
  if (lang != nullptr && *lang != '\0' && std::string(lang) != "C" && std::string(lang).rfind("C.", 0) != 0)
    GTEST_SKIP() << "locale " << lang;
  const TRegionalSettings& settings = UserRegionalSettings();
  EXPECT_EQ(settings.DecimalSeparator(), ".");
  EXPECT_EQ(settings.TimeSeparator(), ":");
  EXPECT_EQ(settings.ShortMonthName(1), "Jan");
  EXPECT_EQ(settings.ShortMonthName(12), "Dec");
  EXPECT_EQ(settings.CompareText("ABC", "abc"), 0);
  // Case is ignored before ordering: by plain bytes "abc" would come after "ABD", because
  // lower-case letters have the higher codes.
  EXPECT_LT(settings.CompareText("abc", "ABD"), 0);
  EXPECT_GT(settings.CompareText("b", "A"), 0);
  EXPECT_LT(settings.CompareText("a", "ab"), 0);
  // Neither byte can occur in valid UTF-8. Names that cannot be decoded must still compare as
  // different, or two managers could be taken for one.
  EXPECT_NE(settings.CompareText("x\xff", "x\xfe"), 0);
}

// Names of any bytes compare in time linear in their length (a ratio within one run).
TEST(RegionalSettings, CLibraryComparisonTimeIsLinearInTheLengthWhateverTheBytes) {
  EXPECT_LT(CompareTimeRatio(UserRegionalSettings()), 64.0);
}

// ---- Scores text and summary ----

TEST(ScoreReports, ScoresTextWithoutManagersIsFiveLines) {
  TScoreModel model(Comma);
  model.CalculateScores();
  // The line already present must survive: AddScoresText appends to the list it is given and does
  // not clear it.
  TTextLines lines = {"kept"};
  AddScoresText(model, lines);
  EXPECT_EQ(lines, (TTextLines{"kept", "Combined Score: (Scaled so that the winner = 100%)", "",
                               "Speed Score: (Scaled so that the winner = 100%)", "",
                               "Memory Score: (Scaled so that the winner = 100%)"}));
}

TEST(ScoreReports, ScoresTextOfTheWorkedExample) {
  TScoreModel model(Comma);
  LoadExample(model);
  TTextLines lines;
  AddScoresText(model, lines);
  EXPECT_EQ(lines, ExampleScoresText);
}

// Names longer than 11 characters are printed whole, and the others are padded to
// the longest, so that the colons stand in one column (a UTF-8 letter takes one place).
TEST(ScoreReports, LongNamesArePrintedWholeAndTheColonsAligned) {
  TScoreModel model(Comma);
  // The longest name has 14 characters, so "elevenchars" gets three spaces of padding plus the one
  // before the colon. The last name is a single letter of two bytes; padding by bytes would put
  // its colon one column too far left.
  model.ResultLines = {Row("MemFree1", "elevenchars", 1, 1), Row("MemFree1", "jemalloc-5.3.0", 1, 1),
                       Row("MemFree1", "\xc3\xa9", 1, 1)};
  model.CalculateScores();
  TTextLines lines;
  AddScoresText(model, lines);
  EXPECT_EQ(lines[1], "  elevenchars    :  100,0  (ran 1 of 46)");
  EXPECT_EQ(lines[2], "  jemalloc-5.3.0 :  100,0  (ran 1 of 46)");
  EXPECT_EQ(lines[3], "  \xc3\xa9              :  100,0  (ran 1 of 46)");
}

// The count shows how much of the group a score stands for: the group's default
// benchmarks and the others the manager ran; rows of one benchmark count once.
TEST(ScoreReports, EachManagersLineSaysHowManyOfTheGroupsBenchmarksItRan) {
  std::string nonDefault;
  // Takes the first registered benchmark that is not a default one, so the test does not depend on
  // a particular name.
  for (NativeInt i = 0; i < BenchmarkRegistry.Length() && nonDefault.empty(); ++i)
    if (!BenchmarkRegistry[i]->IsDefaultBenchmark()) nonDefault = BenchmarkRegistry[i]->GetBenchmarkName();
  // Without such a benchmark the "one" row below would have an empty name and the count of 47
  // could not be reached, so the test stops here.
  ASSERT_FALSE(nonDefault.empty());
  TScoreModel model(Comma);
  // "two" has three rows but only two benchmarks, both in the default set. "one" has a default
  // benchmark, one outside the set, and a name the registry does not know.
  model.ResultLines = {Row("ReallocMem benchmark", "two", 100, 1000), Row("Block downsize", "two", 100, 1000),
                       Row("Block downsize", "two", 90, 1000),       Row("ReallocMem benchmark", "one", 100, 1000),
                       Row(nonDefault, "one", 100, 1000),            Row("Not registered", "one", 1, 1)};
  model.CalculateScores();
  TTextLines lines;
  AddScoresText(model, lines);
  // "two" ran one benchmark twice: the lines carry the runs per benchmark too.
  EXPECT_NE(lines[1].find("  (ran 2 of 47, 1 run each)"), std::string::npos) << lines[1];
  // "two" ran nothing beyond the defaults, so its group stays at 46. It has one run of ReallocMem
  // and two of Block downsize, shown as a range joined by an en dash.
  EXPECT_NE(lines[2].find("  (ran 2 of 46, 1\u2013" "2 runs)"), std::string::npos) << lines[2];
}

// Below the default blocks, untouched, come those of "Your programs", counting the
// programs in the file that each manager ran.
TEST(ScoreReports, ScoresTextShowsYourProgramsAfterTheDefaultBlocks) {
  TScoreModel model(Comma);
  LoadExample(model);
  // A has rows for both programs and B only for the first, so the file holds two programs and the
  // counts become 2 of 2 and 1 of 2.
  model.ResultLines.insert(model.ResultLines.end(),
                           {Row("Usage Replay: app", "A", 100, 1000), Row("Usage Replay: app", "B", 200, 3000),
                            Row("Usage Replay: tool", "A", 300, 1000)});
  // LoadExample has already calculated once; rows added to ResultLines afterwards count only after
  // another calculation.
  model.CalculateScores();
  TTextLines lines;
  AddScoresText(model, lines);
  // Stops the test if the text is too short, since the iterators below would otherwise run past
  // the end of the list.
  ASSERT_GT(lines.size(), ExampleScoresText.size());
  EXPECT_EQ(TTextLines(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(ExampleScoresText.size())),
            ExampleScoresText);
  const TTextLines programs(lines.begin() + static_cast<std::ptrdiff_t>(ExampleScoresText.size()), lines.end());
  // A blank line, the title and the same eleven-line layout as the default blocks: 1 + 1 + 11 =
  // 13.
  ASSERT_EQ(programs.size(), 13u);
  EXPECT_EQ(programs[0], "");
  EXPECT_EQ(programs[1], "Your programs (outside the scores above):");
  EXPECT_EQ(programs[2], ExampleScoresText[0]);
  EXPECT_EQ(programs[3], "  A           :  100,0  (ran 2 of 2)");
  // B's score comes from the one program it ran, with the same figures as in the worked example.
  // The program it lacks lowers the count, not the score.
  EXPECT_EQ(programs[4], "  B           :   70,7  (ran 1 of 2)");
}

TEST(ScoreReports, SummaryTextIsTabSeparated) {
  TScoreModel model(Comma);
  LoadExample(model);
  TTextLines lines;
  AddSummaryText(model, lines);
  // Same order and figures as the scores text, but a tab replaces the padding and the run counts
  // are left out.
  EXPECT_EQ(lines, (TTextLines{"Combined Score: (Scaled so that the winner = 100%)", "A\t100,0", "B\t70,7",
                               "", "Speed Score: (Scaled so that the winner = 100%)", "A\t100,0",
                               "B\t50,0", "", "Memory Score: (Scaled so that the winner = 100%)",
                               "A\t100,0", "B\t91,3"}));
  // JoinTextLines ends each line with CR LF, the last one included.
  EXPECT_TRUE(JoinTextLines(lines).ends_with("\r\nB\t91,3\r\n"));
}

TEST(ScoreReports, ScoresTextOfFileIsEmptyWithoutTheFile) {
  TScratchFolder folder;
  TScoreModel model(Comma);
  LoadExample(model);
  // The model already holds two managers, so an empty answer here comes from the missing file and
  // not from an empty model.
  EXPECT_TRUE(ScoresTextOfFile(model, folder.File("missing.csv")).empty());
  EXPECT_EQ(model.MMNames.size(), 2u);  // no reload happened
  // The rows go to disk and come back through a second, empty model, so the text must follow from
  // the file's contents alone.
  ReplaceFileAtomically(folder.File("r.csv"), JoinTextLines(model.ResultLines));
  TScoreModel fresh(Comma);
  EXPECT_EQ(ScoresTextOfFile(fresh, folder.File("r.csv")), ExampleScoresText);
}

TEST(ScoreReports, ScoresTextOfFileNamesTheRowsItLeftOut) {
  TScratchFolder folder;
  std::string text;
  for (int i = 0; i < 12; ++i) text += "a;b;1;x" + std::to_string(i) + "\r\n";
  ReplaceFileAtomically(folder.File("r.csv"), "a;A;1;2\r\n" + text);
  TScoreModel model(Comma);
  const TTextLines lines = ScoresTextOfFile(model, folder.File("r.csv"));
  // The notice is at the end and takes twelve lines: the heading with the full count, the first
  // ten bad rows, and one line for the other 12 - 10 = 2.
  const TTextLines tail(lines.end() - 12, lines.end());
  EXPECT_EQ(tail.front(), "Rows left out of the scores: 12");
  EXPECT_EQ(tail[1], "  line 2: 'x0' is not a valid integer value");
  EXPECT_EQ(tail[10], "  line 11: 'x9' is not a valid integer value");
  EXPECT_EQ(tail.back(), "  and 2 more");
  // Bad rows do not suppress the scores: the blocks of the remaining valid row are still printed.
  EXPECT_NE(std::find(lines.begin(), lines.end(), "Combined Score: (Scaled so that the winner = 100%)"),
            lines.end());
}

// ---- The saved score report ----

TEST(ScoreReports, ReportListsEveryManagerUnderEveryBenchmark) {
  TScoreModel model(Comma);
  // Only B has a row for the unregistered name, so the report must show A as "Not Run" there,
  // while B scores 100 as the sole runner.
  model.ResultLines = {Row("ReallocMem benchmark", "A", 100, 1000), Row("ReallocMem benchmark", "B", 200, 3000),
                       Row("Not registered", "B", 5, 5)};
  model.CalculateScores();
  // The time is passed in, which makes the heading predictable and lets the whole report be
  // compared.
  const TTextLines lines = ScoreReportText(model, Time);
  TTextLines expected = {
      "Quillbar MM Challenge Benchmark Results: 5 M3 2026 09.07",
      "Memory measure: address space",
      "",
      "Benchmark: Not registered (Global Weight =   0,00 %)",
      "  A           : Not Run",
      "  B           : Speed Score = 100,0, Memory Score = 100,0, Combined Score = 100,0",
      "",
      "Benchmark: ReallocMem benchmark (Global Weight =   1,14 %)",
      "  A           : Speed Score = 100,0, Memory Score = 100,0, Combined Score = 100,0",
      "  B           : Speed Score =  50,0, Memory Score =  91,3, Combined Score =  70,7",
      "",
  };
  // The closing blocks equal those of the example without the extra row: a benchmark of weight
  // zero is listed but changes neither the overall scores nor the "1 of 46".
  expected.insert(expected.end(), ExampleScoresText.begin(), ExampleScoresText.end());
  EXPECT_EQ(lines, expected);
}

TEST(ScoreReports, SaveScoreReportReplacesTheFile) {
  TScratchFolder folder;
  const std::string file = folder.File(DefaultScoreReportName);
  // The old content is longer than the new report, so anything left of it would stand after the
  // last line and fail the ending check below.
  ReplaceFileAtomically(file, std::string(10000, 'x'));
  TScoreModel model(Comma);
  LoadExample(model);
  SaveScoreReport(model, file);
  const std::string text = ReadWholeFile(file);
  // SaveScoreReport is given no time, so only the fixed part of the heading can be compared.
  EXPECT_EQ(text.rfind("Quillbar MM Challenge Benchmark Results: ", 0), 0u);
  const std::string last = "  B           :   91,3  (ran 1 of 46)\r\n";
  EXPECT_EQ(text.substr(text.size() - last.size()), last);
  // Three lines of heading, four for the single benchmark (title, A, B, blank) and the eleven
  // score lines.
  EXPECT_EQ(SplitTextLines(text).size(), 3 + 4 + ExampleScoresText.size());
}

// ---- The summary file ----

TEST(ScoreReports, SummaryFileIsTheCompilersFileInTheProgramFolder) {
  EXPECT_EQ(SummaryFile(), ProgramFolder() + "BVSummary_" + CompilerName + ".txt");
}

TEST(ScoreReports, SummaryFileTextHasTheEnvironmentHeader) {
  // The same settings reach the date and the processor line, so the expected text uses the comma
  // and dot forms throughout.
  const TTextLines lines = SummaryFileText(ExampleScoresText, TMemoryMeasure::Resident, Comma, Time);
  TTextLines expected = {
      "Summary report for Memory Manager challenge " + ProgramVersion() + "  2026-M3-05 09.07.03",
      "Memory measure: resident set",
      "",
      std::string("Compiler: ") + CompilerName,
      ProcessorDescription(','),
      OSDescription(),
      "",
      "",
  };
  expected.insert(expected.end(), ExampleScoresText.begin(), ExampleScoresText.end());
  EXPECT_EQ(lines, expected);
}

TEST(ScoreReports, WritingTheSummaryTwiceReplacesTheFile) {
  TScratchFolder folder;
  const std::string file = folder.File("BVSummary_test.txt");
  // The long text is written first and the short one second; in the other order, leftovers of the
  // first file would be covered up.
  WriteSummaryFile(ExampleScoresText, TMemoryMeasure::AddressSpace, Comma, file);
  const std::string first = ReadWholeFile(file);
  WriteSummaryFile({"only"}, TMemoryMeasure::AddressSpace, Comma, file);
  const std::string second = ReadWholeFile(file);
  EXPECT_LT(second.size(), first.size());
  EXPECT_EQ(second.substr(second.size() - 10), "\r\n\r\nonly\r\n");
  // Eight header lines, the two blank ones at its end included, and the one line of text.
  EXPECT_EQ(SplitTextLines(second).size(), 9u);
}

}  // namespace
