// The results list and the results file: row keeping, the file format both ways, the
// score computation's line parser, the tool-button operations, and saves that never
// leave a damaged file.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <set>
#include <sys/stat.h>

#include "framework/BuildNames.h"
#include "platform/Files.h"
#include "results/BenchmarkResults.h"
#include "results/DelimitedText.h"
#include "tests/support/TestSupport.h"

namespace {

using TLines = std::vector<std::string>;

std::string ReadFile(const std::string& path) { return ReadWholeFile(path); }

// The five visible columns of every row.
std::vector<TLines> VisibleColumns(const TResultsList& list) {
  // The session flag and the later figures are left out, so a list can be compared with its copy
  // read from the file, where the flag has become F.
  std::vector<TLines> rows;
  for (int r = 0; r < list.ResultCount(); ++r) {
    TLines row;
    for (int c = 0; c < 5; ++c) row.push_back(list.Text(r, c));
    rows.push_back(row);
  }
  return rows;
}

// The members are built in the order they stand: the path needs the folder and the list needs the
// path. The list does not read the file when it is created, so a test writes the file first and
// then calls ReloadResults or AttachToFile.
class ResultsListTest : public testing::Test {
 protected:
  TScratchFolder folder;
  std::string path = folder.File("DEVazez_test.csv");
  TResultsList list{path};

  void WriteFile(const std::string& text) { ReplaceFileAtomically(path, text); }
};

TEST(ResultsFile, IsTheCompilersFileInTheProgramFolder) {
  EXPECT_EQ(ResultsFile(), ProgramFolder() + "DEVazez_" + CompilerName + ".csv");
}

TEST(ResultsFile, ColumnsAreTheCaptionsWithTheFlagHiddenAndTheResidentLast) {
  // The order is that of the list and of the copied text, not that of the file, which puts the
  // time after the two numbers. Column 5 is the session flag and column 7 the peak kind; these two
  // are hidden, and the further figures are addressed as 7 plus their rf index.
  const char* const captions[] = {"Benchmark",      "Memory Manager",    "Time Ran",  "Ticks (M)", "Peak Addr Space (K)",
                                   "CurrentSession", "Peak Resident (K)", "Peak Kind", "Resident at End (K)",
                                   "User Time (us)", "System Time (us)", "Minor Faults", "Major Faults",
                                   "Voluntary Switches", "Involuntary Switches", "Resident after Idle (K)",
                                   "Resident Slope (K/min)", "Final/Median Resident", "Live at End (K)", "Live Peak (K)"};
  ASSERT_EQ(std::size(captions), static_cast<std::size_t>(ResultColumnCount));
  for (int c = 0; c < ResultColumnCount; ++c) {
    EXPECT_STREQ(ResultColumns[c].Caption, captions[c]);
    EXPECT_EQ(ResultColumns[c].RightAligned, c == 3 || c == 4 || c == 6 || c > 7) << c;
    EXPECT_EQ(ResultColumns[c].Visible, c != 5 && c != 7) << c;
  }
}

// ---- Rows and the file format ----

TEST_F(ResultsListTest, RunRecordBecomesASessionRowWithUnsignedNumbers) {
  std::vector<TResultsChange> changes;
  list.SetObserver([&](TResultsChange change) { changes.push_back(change); });
  // 4000000000 lies above 2147483647, the largest signed 32-bit value. Read as signed it would
  // show as -294967296, so the row has to be filled from the unsigned number.
  list.AddRunRecord({"Fragmentation Test", "glibc-2.36", "20260102 03:04:05.006", 4000000000u, 512, 0, {}});
  ASSERT_EQ(list.ResultCount(), 1);
  const BenchmarkResult& r = list.Row(0);
  EXPECT_EQ(r.Benchmark, "Fragmentation Test");
  EXPECT_EQ(r.MemoryManager, "glibc-2.36");
  EXPECT_EQ(r.TimeRan, "20260102 03:04:05.006");
  EXPECT_EQ(r.Ticks, "4000000000");
  EXPECT_EQ(r.Peak, "512");
  EXPECT_EQ(r.CurrentSession, "T");
  EXPECT_EQ(changes, std::vector<TResultsChange>{TResultsChange::RowAppended});
}

// The names with a blank and the time stamp are quoted, plain words and numbers are not. A row
// without a time still ends in its separator, which keeps the fifth field in place, and no sixth
// field is written when no resident figure was given.
TEST_F(ResultsListTest, SaveWritesFiveFieldsQuotedWhereNeeded) {
  list.AddResultRow("Fragmentation Test", "glibc-2.36", "20260102 03:04:05.006", 12, 3456, "T");
  list.AddResultRow("MemFree1", "my mm", "", 0, 7, "F");
  list.SaveResults();
  EXPECT_EQ(ReadFile(path),
            "\"Fragmentation Test\";glibc-2.36;12;3456;\"20260102 03:04:05.006\"\r\n"
            "MemFree1;\"my mm\";0;7;\r\n");
}

// The flag is not part of the file. Rows that were T when saved come back as F, since they belong
// to an earlier session for the list that reads them. The observer hears of one Reset for the
// whole reload, not of one change per row.
TEST_F(ResultsListTest, SavedFileReadsBackWithTheSameColumnsAndFlagF) {
  list.AddResultRow("Fragmentation Test", "glibc-2.36", "20260102 03:04:05.006", 12, 3456, "T");
  list.AddResultRow("Replay: XML Parser", "jemalloc-5.3.0", "20260102 03:05:00.100", 99, 0, "F");
  list.AddResultRow("Say \"hi\"; twice", "mm", "t", 1, 2, "T");
  list.SaveResults();
  TResultsList reread(path);
  std::vector<TResultsChange> changes;
  reread.SetObserver([&](TResultsChange change) { changes.push_back(change); });
  reread.ReloadResults();
  EXPECT_EQ(VisibleColumns(reread), VisibleColumns(list));
  for (int r = 0; r < reread.ResultCount(); ++r) EXPECT_EQ(reread.Row(r).CurrentSession, "F");
  EXPECT_EQ(changes, std::vector<TResultsChange>{TResultsChange::Reset});
}

// ---- The resident figure, a sixth field that older files lack ----

TEST_F(ResultsListTest, TheResidentFigureIsASixthFieldReadBackAsWritten) {
  list.AddRunRecord({"Fragmentation Test", "glibc-2.36", "20260102 03:04:05.006", 12, 3456, 789, {}});
  // A resident figure of 0 is a known value and is written, unlike a missing one. With the empty
  // time before it the line ends in ;;0, and the two cases can still be told apart after reading.
  list.AddResultRow("MemFree1", "my mm", "", 0, 7, "F", 0);
  list.SaveResults();
  EXPECT_EQ(ReadFile(path),
            "\"Fragmentation Test\";glibc-2.36;12;3456;\"20260102 03:04:05.006\";789\r\n"
            "MemFree1;\"my mm\";0;7;;0\r\n");
  TResultsList reread(path);
  reread.ReloadResults();
  ASSERT_EQ(reread.ResultCount(), 2);
  EXPECT_EQ(reread.Text(0, 6), "789");
  EXPECT_EQ(reread.Text(1, 6), "0");
  EXPECT_EQ(reread.Text(1, 2), "");
}

TEST_F(ResultsListTest, AnOldFiveFieldFileSavesBackUnchanged) {
  // A save must not add an empty sixth field to lines that never had one; only the new row carries
  // its resident figure. The quotes in the expected text also show that the old lines keep their
  // form.
  const std::string old =
      "\"Fragmentation Test\";glibc-2.36;12;3456;\"20260102 03:04:05.006\"\r\n"
      "\"Bench X\";mm;5;6;\r\n";
  WriteFile(old);
  list.ReloadResults();
  ASSERT_EQ(list.ResultCount(), 2);
  EXPECT_EQ(list.Row(0).Resident, "");  // unknown, shown empty
  list.AddRunRecord({"New", "mm", "t", 1, 2, 3, {}});
  list.SaveResults();
  EXPECT_EQ(ReadFile(path), old + "New;mm;1;2;t;3\r\n");
}

// ---- The further figures after the resident one ----

TEST_F(ResultsListTest, LinesOfEveryLengthSaveBackUnchangedBesideANewRow) {
  // Each line stops at a different field, and one ends in an empty sixth field. Saving must
  // restore just that length: neither filling up the short lines nor trimming the empty field or
  // the two words after the peak kinds.
  const std::string old =
      "Five;mm;1;2;t\r\n"
      "Six;mm;1;2;t;3\r\n"
      "\"Six empty\";mm;1;2;t;\r\n"
      "Kinds;mm;1;2;t;3;KS\r\n"
      "Newer;mm;1;2;t;3;SK;later;figures\r\n";
  WriteFile(old);
  list.ReloadResults();
  ASSERT_EQ(list.ResultCount(), 5);
  TRunRecord record{"New", "mm", "t", 1, 2, 3, {}};
  // The two letters follow the order of the kinds, first the address-space peak and then the
  // resident peak, so Kernel and Sampled give KS.
  record.PeakKinds = {TPeakKind::Kernel, TPeakKind::Sampled};
  list.AddRunRecord(record);
  list.SaveResults();
  EXPECT_EQ(ReadFile(path), old + "New;mm;1;2;t;3;KS\r\n");
  // A record whose kinds are unknown keeps the six fields of before.
  list.AddRunRecord({"Old kind", "mm", "t", 1, 2, 3, {}});
  EXPECT_EQ(SplitTextLines(ReadFile(path)).back(), "\"Old kind\";mm;1;2;t;3");
}

TEST_F(ResultsListTest, TheIdleSampleIsTheLastFieldAndReadsBackExactly) {
  TRunRecord idle{"Idle", "mm", "t", 1, 2, 3, {}};
  // The expected line follows these assignments: kinds KK, 40 KB resident at the end, then the six
  // usage numbers in their order, and the idle figure last. The second record has the same figures
  // but no idle sample, so its line stops after the 4 with no separator behind it.
  idle.PeakKinds = {TPeakKind::Kernel, TPeakKind::Kernel};
  idle.Cost.Known = true;
  idle.Cost.ResidentAtEndKB = 40;
  idle.Cost.Usage = {1500, 250, 70, 1, 3, 4};
  idle.Cost.IdleSampled = true;
  idle.Cost.ResidentAfterIdleKB = -12;  // below the baseline, as a manager may leave it
  TRunRecord busy = idle;
  busy.BenchmarkName = "Busy";
  busy.Cost.IdleSampled = false;
  list.AddRunRecord(idle);
  list.AddRunRecord(busy);
  list.SaveResults();
  EXPECT_EQ(ReadFile(path), "Idle;mm;1;2;t;3;KK;40;1500;250;70;1;3;4;-12\r\nBusy;mm;1;2;t;3;KK;40;1500;250;70;1;3;4\r\n");
  TResultsList reread(path);
  reread.ReloadResults();
  ASSERT_EQ(reread.ResultCount(), 2);
  EXPECT_EQ(reread.Text(0, 7 + rfResidentAfterIdleKB), "-12");
  EXPECT_EQ(reread.Text(1, 7 + rfResidentAfterIdleKB), "");
  EXPECT_EQ(reread.Text(0, 7 + rfInvoluntarySwitches), "4");
  // Renaming the manager to its own name and saving must give the same bytes, so a row that was
  // read and written again loses none of its figures, and the negative one keeps its sign.
  reread.RenameMM("mm", "mm");
  reread.SaveResults();
  EXPECT_EQ(ReadFile(path), "Idle;mm;1;2;t;3;KK;40;1500;250;70;1;3;4;-12\r\nBusy;mm;1;2;t;3;KK;40;1500;250;70;1;3;4\r\n");
}

// The tilde goes to the figure whose letter is S: KS marks the resident peak in column 6, SK the
// address-space peak in column 4. A line without kinds shows no mark, since nothing is known about
// how its peaks were taken.
TEST_F(ResultsListTest, ASampledPeakEndsInATildeInTheList) {
  WriteFile("A;mm;1;200;t;300;KS\r\nB;mm;1;200;t;300;SK\r\nC;mm;1;200;t;300\r\nD;mm;1;200;t;300;KK\r\n");
  list.ReloadResults();
  const std::vector<std::array<std::string, 3>> expected = {
      {"200", "300~", "KS"}, {"200~", "300", "SK"}, {"200", "300", ""}, {"200", "300", "KK"}};
  for (int r = 0; r < list.ResultCount(); ++r) {
    EXPECT_EQ(list.Text(r, 4), expected[static_cast<std::size_t>(r)][0]) << r;
    EXPECT_EQ(list.Text(r, 6), expected[static_cast<std::size_t>(r)][1]) << r;
    EXPECT_EQ(list.Text(r, 7 + rfPeakKind), expected[static_cast<std::size_t>(r)][2]) << r;
  }
  // The stored figure stays a number.
  EXPECT_EQ(list.Row(0).Resident, "300");
}

TEST_F(ResultsListTest, AResidentFieldThatIsNoNumberIsAnUnreadLineLikeTheOthers) {
  // The bad line stands between two good ones, so the test also shows that reading goes on after
  // it.
  WriteFile("a;mm;1;2;t;3\r\nb;mm;1;2;t;lots\r\nc;mm;1;2;t;4\r\n");
  list.ReloadResults();
  ASSERT_EQ(list.ResultCount(), 2);
  EXPECT_EQ(list.Row(1).Benchmark, "c");
}

TEST(ParseResidentField, TheSixthFieldOutsideQuotes) {
  struct TCase {
    const char* Line;
    std::optional<std::int32_t> Resident;
  };
  // A missing field and an empty one both give no value, and separators inside quotes do not
  // count, so the 7 after two quoted names is still the sixth field. The parser accepts -1,
  // although the list leaves a line with that figure unread; text that is no number raises an
  // error instead of giving no value.
  for (const TCase& c : {TCase{"\"a\";mm;1;2;\"t\";345", 345}, TCase{"\"a\";mm;1;2;\"t\"", std::nullopt},
                         TCase{"\"a\";mm;1;2;\"t\";", std::nullopt}, TCase{"\"a\";mm;1;2", std::nullopt},
                         TCase{"\"a;b\";mm;1;2;\"t;u\";7", 7}, TCase{"a;mm;1;2;;8;more", 8},
                         TCase{"a;mm;1;2;t;-1", -1}})
    EXPECT_EQ(ParseResidentField(c.Line), c.Resident) << c.Line;
  EXPECT_THROW(ParseResidentField("a;mm;1;2;t;x"), EConvertError);
}

TEST_F(ResultsListTest, EmptyListWritesAnEmptyFile) {
  // The list never read this file and has no rows, so the save replaces the old line with nothing
  // and leaves an empty file in place, not a missing one.
  WriteFile("old;mm;1;2\r\n");
  list.SaveResults();
  EXPECT_TRUE(FileExists(path));
  EXPECT_EQ(ReadFile(path), "");
}

TEST_F(ResultsListTest, MissingFileGivesAnEmptyList) {
  // AddResultRow changes only the list in memory. The reload therefore finds no file and drops the
  // row.
  list.AddResultRow("a", "b", "", 1, 2, "T");
  list.ReloadResults();
  EXPECT_EQ(list.ResultCount(), 0);
}

TEST_F(ResultsListTest, FourFieldLineHasNoTimeAndIsSavedWithAnEmptyFifthField) {
  // The time is the one field that may be missing altogether. The line counts as a row with an
  // empty time, and the next save brings it to five fields by ending it with a separator.
  WriteFile("\"Bench X\";mm;5;6\r\n");
  list.ReloadResults();
  ASSERT_EQ(list.ResultCount(), 1);
  EXPECT_EQ(VisibleColumns(list)[0], (TLines{"Bench X", "mm", "", "5", "6"}));
  const auto parsed = ParseResultLine("\"Bench X\";mm;5;6");
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->Benchmark, "Bench X");
  EXPECT_EQ(parsed->Peak, 6);
  list.SaveResults();
  EXPECT_EQ(ReadFile(path), "\"Bench X\";mm;5;6;\r\n");
}

// Inside a quoted field a quote is written twice, and both readers must undo this. If one of them
// did not, the scores and the list would know the same benchmark under two names.
TEST_F(ResultsListTest, DoubleQuoteIsDoubledInTheFileAndReadBackByBothParsers) {
  list.AddResultRow("Say \"hi\"", "mm", "t", 1, 2, "T");
  list.SaveResults();
  const std::string line = "\"Say \"\"hi\"\"\";mm;1;2;t";
  EXPECT_EQ(ReadFile(path), line + "\r\n");
  TResultsList reread(path);
  reread.ReloadResults();
  EXPECT_EQ(reread.Row(0).Benchmark, "Say \"hi\"");
  EXPECT_EQ(ParseResultLine(line)->Benchmark, "Say \"hi\"");
}

TEST_F(ResultsListTest, UnquotedBlankShiftsTheFieldsOnReloadButNotForTheScoreParser) {
  // Outside quotes the list's reader splits at the blank as well, so it sees Fast, Test, 1, 2 and
  // 3: benchmark, manager, ticks, peak and time. The score parser splits at semicolons only and
  // reads manager 1, ticks 2 and peak 3. This is why names with a blank have to be quoted when
  // written.
  WriteFile("Fast Test;1;2;3\r\n");
  list.ReloadResults();
  ASSERT_EQ(list.ResultCount(), 1);
  EXPECT_EQ(VisibleColumns(list)[0], (TLines{"Fast", "Test", "3", "1", "2"}));
  const auto parsed = ParseResultLine("Fast Test;1;2;3");
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->Benchmark, "Fast Test");
  EXPECT_EQ(parsed->MemoryManager, "1");
  EXPECT_EQ(parsed->Ticks, 2);
  EXPECT_EQ(parsed->Peak, 3);
}

TEST_F(ResultsListTest, NumbersAreReadWithTheirSign) {
  // A figure is stored as the number it stands for, not as the text of the file: the plus sign and
  // the leading zeros are gone from the row.
  WriteFile("a;mm;+5;+007\r\n");
  list.ReloadResults();
  EXPECT_EQ(list.Row(0).Ticks, "5");
  EXPECT_EQ(list.Row(0).Peak, "7");
}

// Lines that are not rows, each between two rows: every one is kept, byte for byte, in
// its place by the next save, and the rows read are exactly those the file holds.
TEST_F(ResultsListTest, EveryLineThatIsNoRowIsKeptInItsPlace) {
  const TLines unread = {
      "a;b;1",                                     // three fields
      "",                                          // an empty line
      "\"  \";mm;1;2",                             // a blank benchmark
      ";mm;3;4",                                   // no benchmark
      ";;;;;",
      "\"Block downsize\";glibc-2.36;12;3456;\"2026",  // cut in a quoted field
      "\"Block downsize\";glib",                   // cut in the manager
      std::string("a;mm;1;2;t\0tail", 15),        // a NUL
      "two;mm;x1;2",                               // ticks that are no number
      "two;mm;1;x2;t",
      "neg;mm;-5;2;t",                             // negative figures
      "neg;mm;5;-2;t",
      "neg;mm;5;2;t;-1",
      "big;mm;5000000000;2;t",
      "res;mm;1;2;t;lots",
      std::string(50 << 20, 'x'),                  // a 50 MB line
  };
  std::string text;
  TLines rows;
  for (std::size_t i = 0; i < unread.size(); ++i) {
    // Each good row has its own number as ticks and is followed by one unread line. Rows and
    // unread lines alternate, so a line that was moved, lost or joined to its neighbour shows up
    // in the comparison below.
    rows.push_back("row" + std::to_string(i) + ";mm;" + std::to_string(i) + ";2;t;3");
    text += rows.back() + "\r\n" + unread[i] + "\r\n";
  }
  WriteFile(text);
  list.ReloadResults();
  ASSERT_EQ(list.ResultCount(), static_cast<int>(unread.size()));
  // Writing the row again must give the very line it was read from; otherwise the next save would
  // alter rows that nobody touched.
  for (std::size_t i = 0; i < unread.size(); ++i) EXPECT_EQ(ResultFileLine(list.Row(static_cast<int>(i))), rows[i]);
  EXPECT_EQ(list.UnreadLinesWarning(), "Warning: kept " + std::to_string(unread.size()) + " lines of " + path +
                                           " unread (not result rows)");
  list.AddRunRecord({"new", "mm", "t", 9, 9, 9, {}});
  // The comparison is made first and only its result is handed to the macro: a failure then prints
  // the short message and not two texts of over 50 MB.
  EXPECT_EQ(ReadFile(path) == text + "new;mm;9;9;t;9\r\n", true) << "the file changed beyond the new row";
  // A deletion keeps the unread lines where they were among the remaining rows.
  list.DeleteResultsForMM("mm");
  EXPECT_EQ(ReadFile(path) == JoinTextLines(unread), true);
}

TEST_F(ResultsListTest, AFileOfRowsOnlyGivesNoWarning) {
  WriteFile("a;mm;1;2;t\r\n");
  list.ReloadResults();
  EXPECT_EQ(list.UnreadLinesWarning(), "");
  // With a single line the warning uses the singular. The second reload also shows that the count
  // belongs to the file as last read.
  WriteFile("a;mm;1;2;t\r\n;;;;;\r\n");
  list.ReloadResults();
  EXPECT_EQ(list.UnreadLinesWarning(), "Warning: kept 1 line of " + path + " unread (not result rows)");
}

TEST_F(ResultsListTest, ALeadingByteOrderMarkIsSkipped) {
  // The three bytes of the mark stand before the opening quote. Left in place they would become
  // part of the first field, and the benchmark would no longer match its name.
  WriteFile("\xEF\xBB\xBF\"Block downsize\";mm;1;2;t\r\n");
  list.ReloadResults();
  ASSERT_EQ(list.ResultCount(), 1);
  EXPECT_EQ(list.Row(0).Benchmark, "Block downsize");
  EXPECT_EQ(list.UnreadLinesWarning(), "");
}

// Fields written by a later version of the program come back as they were.
TEST_F(ResultsListTest, FieldsBeyondTheKnownOnesAreKept) {
  // Three fields follow the resident figure here, one quoted and one empty. The second line has an
  // empty time and an empty resident figure before its 7. The rename writes both rows again, and
  // every empty place has to survive or the fields after it would move.
  const std::string later = "a;mm;1;2;t;3;\"x y\";;8";
  WriteFile(later + "\r\nb;mm;1;2;;;7\r\n");
  list.ReloadResults();
  ASSERT_EQ(list.ResultCount(), 2);
  EXPECT_EQ(list.Row(0).Resident, "3");
  list.RenameMM("mm", "nn");
  EXPECT_EQ(ReadFile(path), "a;nn;1;2;t;3;\"x y\";;8\r\nb;nn;1;2;;;7\r\n");
}

// ---- The score computation's parser ----

class ParseResultLineRejects : public testing::TestWithParam<std::string> {};

// These lines give no value and raise no error. In the last one the separators inside the quotes
// do not count, so only three fields are left and the peak is missing.
TEST_P(ParseResultLineRejects, Line) { EXPECT_FALSE(ParseResultLine(GetParam())); }

INSTANTIATE_TEST_SUITE_P(Cases, ParseResultLineRejects,
                         testing::Values("", "no separator", ";mm;1;2", "a;;1;2", "a;mm;;2", "a;mm;1;;t",
                                         "a;mm", "a;mm;1", "\"a;b\";\"m;m\";1"));

// Names holding ';', '"' and blanks, as the list writes them, come back whole.
TEST(ParseResultLine, ReadsQuotedNamesAsTheListWritesThem) {
  for (const std::string name : {"a;b", "say \"hi\"", "m m", "\";\"", "x\"\";y", ";"}) {
    // The row is given in the order of the list's columns, with the time before the numbers, and
    // ResultFileLine puts the time behind them. The names hold separators and quotes, so a reader
    // that split before undoing the quotes would find the wrong ticks and peak.
    const std::string line = ResultFileLine({name, name + "2", "t", "1", "2", "T", ""});
    const auto row = ParseResultLine(line);
    ASSERT_TRUE(row) << line;
    EXPECT_EQ(row->Benchmark, name) << line;
    EXPECT_EQ(row->MemoryManager, name + "2") << line;
    EXPECT_EQ(row->Ticks, 1) << line;
    EXPECT_EQ(row->Peak, 2) << line;
  }
}

TEST(ParseResultLine, AcceptsAndSplitsAtTheFirstFourSeparators) {
  // The score parser takes the negative ticks, whereas the list keeps a line with a negative
  // figure unread. A time stamp in quotes after the fourth separator does not disturb the numbers.
  const auto row = ParseResultLine("\"Replay: XML Parser\";\"my mm\";-3;0;\"20260102 03:04:05.006\"");
  ASSERT_TRUE(row);
  EXPECT_EQ(row->Benchmark, "Replay: XML Parser");
  EXPECT_EQ(row->MemoryManager, "my mm");  // shown as the list shows it
  EXPECT_EQ(ParseResultLine("a;\"say \"\"hi\"\"\";1;2")->MemoryManager, "say \"hi\"");
  // A quote that is never closed does not swallow the rest of the line: the field still ends at
  // the next separator and keeps its quote as an ordinary character.
  EXPECT_EQ(ParseResultLine("a;\"half;1;2")->MemoryManager, "\"half");
  EXPECT_EQ(row->Ticks, -3);
  EXPECT_EQ(row->Peak, 0);
}

TEST(ParseResultLine, BadNumbersRaiseTheConversionError) {
  // A number that is present but malformed raises an error that quotes the text. The last case has
  // its separator but nothing after it, and is treated as an empty number; a line with no fourth
  // field at all gives no value instead.
  const std::pair<const char*, const char*> cases[] = {
      {"a;mm;x;2", "'x' is not a valid integer value"},
      {"a;mm;1;2x;t", "'2x' is not a valid integer value"},
      {"a;mm;1;", "'' is not a valid integer value"},
  };
  for (const auto& [line, message] : cases) {
    try {
      ParseResultLine(line);
      ADD_FAILURE() << "no error for " << line;
    } catch (const EConvertError& e) {
      EXPECT_STREQ(e.what(), message) << line;
    }
  }
}

// ---- Tool buttons ----

TEST_F(ResultsListTest, CopyOfAnEmptyListIsTheHeaderLineOnly) {
  // The copy has its own layout: tabs between the columns, and the session flag and peak kind
  // included although the list hides them.
  EXPECT_EQ(list.CopyResultsText(),
            "Benchmark\tMemory Manager\tTime Ran\tTicks (M)\tPeak Addr Space (K)\tCurrentSession\tPeak Resident (K)\t"
            "Peak Kind\tResident at End (K)\tUser Time (us)\tSystem Time (us)\tMinor Faults\tMajor Faults\t"
            "Voluntary Switches\tInvoluntary Switches\tResident after Idle (K)\tResident Slope (K/min)\t"
            "Final/Median Resident\tLive at End (K)\tLive Peak (K)\r\n");
}

TEST_F(ResultsListTest, CopyHoldsEveryRowWithItsFlag) {
  list.AddResultRow("a b", "mm", "t1", 1, 2, "T", 5);
  list.AddResultRow("c", "nn", "", 3, 4, "F");
  const std::string text = list.CopyResultsText();
  // Each unknown figure still takes its tab, so all rows have as many columns as the header. The
  // second row was added without a resident figure, which leaves that cell empty too.
  const std::string figures(RowFieldCount, '\t');  // every further figure unknown
  EXPECT_EQ(text.substr(text.find("\r\n") + 2),
            "a b\tmm\tt1\t1\t2\tT\t5" + figures + "\r\nc\tnn\t\t3\t4\tF\t" + figures + "\r\n");
  // Neither adding a row in this way nor copying the list writes the results file.
  EXPECT_FALSE(FileExists(path));
}

TEST_F(ResultsListTest, DeletingTheOnlyMemoryManagerLeavesAnEmptyListAndFile) {
  list.AddResultRow("a", "mm", "", 1, 2, "T");
  list.AddResultRow("b", "mm", "", 3, 4, "F");
  std::vector<TResultsChange> changes;
  list.SetObserver([&](TResultsChange change) { changes.push_back(change); });
  // The deletion saves by itself, with no call of SaveResults, and reports one Reset however many
  // rows go.
  list.DeleteResultsForMM("mm");
  EXPECT_EQ(list.ResultCount(), 0);
  EXPECT_EQ(ReadFile(path), "");
  EXPECT_EQ(changes, std::vector<TResultsChange>{TResultsChange::Reset});
}

// Upper and lower case count as different, so Glibc stays. Rows of the current session and of
// earlier ones are deleted alike.
TEST_F(ResultsListTest, DeleteForMMMatchesTheNameExactly) {
  list.AddResultRow("a", "glibc", "", 1, 2, "T");
  list.AddResultRow("b", "Glibc", "", 3, 4, "F");
  list.AddResultRow("c", "glibc", "", 5, 6, "F");
  list.DeleteResultsForMM("glibc");
  ASSERT_EQ(list.ResultCount(), 1);
  EXPECT_EQ(list.Row(0).Benchmark, "b");
  EXPECT_EQ(ReadFile(path), "b;Glibc;3;4;\r\n");
}

// The name passed is the selected row's own text, as the window passes it: removing
// rows before it must not change which manager is deleted.
TEST_F(ResultsListTest, DeleteForMMAtEveryPositionRemovesExactlyThatManager) {
  const TLines managers = {"A", "B", "B", "C", "C", "A", "D"};
  for (std::size_t selected = 0; selected < managers.size(); ++selected) {
    // A fresh list for each round has not read the file, so it starts with these seven rows only
    // and not with what the round before left there.
    TResultsList rows(path);
    for (std::size_t i = 0; i < managers.size(); ++i)
      rows.AddResultRow("bench " + std::to_string(i), managers[i], "", 1, 2, "F");
    // The expected name is copied before the call. The argument is the string inside a row, which
    // the deletion may move or destroy, so comparing with it afterwards would prove nothing.
    const std::string name = managers[selected];
    rows.DeleteResultsForMM(rows.Row(static_cast<int>(selected)).MemoryManager);
    TLines expected, kept;
    for (const std::string& m : managers)
      if (m != name) expected.push_back(m);
    for (int r = 0; r < rows.ResultCount(); ++r) kept.push_back(rows.Row(r).MemoryManager);
    EXPECT_EQ(kept, expected) << "selected row " << selected;
    // The file has to shrink together with the list; the line count would show a manager removed
    // from only one of them.
    EXPECT_EQ(SplitTextLines(ReadFile(path)).size(), expected.size()) << "selected row " << selected;
  }
}

TEST_F(ResultsListTest, RenameFromARowsOwnTextRenamesEveryRowOfThatManager) {
  for (int selected = 0; selected < 3; ++selected) {
    TResultsList rows(path);
    for (int i = 0; i < 3; ++i) rows.AddResultRow("bench " + std::to_string(i), "old", "", 1, 2, "F");
    // The argument is the text of a row that the call itself renames. If the search went on with
    // that text after the row had changed, it would look for the new name, and the later rows
    // would keep the old one.
    rows.RenameMM(rows.Row(selected).MemoryManager, "new");
    for (int r = 0; r < 3; ++r) EXPECT_EQ(rows.Row(r).MemoryManager, "new") << selected << " " << r;
  }
}

TEST_F(ResultsListTest, RenamingOntoAnExistingNameMergesAndKeepsFlags) {
  list.AddResultRow("a", "old", "", 1, 2, "T");
  list.AddResultRow("b", "other", "", 3, 4, "F");
  list.AddResultRow("c", "Old", "", 5, 6, "F");
  // After this the rows of both managers share a name and can no longer be separated. The names
  // are compared with their case, so Old is untouched, and the T of the first row survives in the
  // list.
  list.RenameMM("old", "other");
  EXPECT_EQ(list.Row(0).MemoryManager, "other");
  EXPECT_EQ(list.Row(0).CurrentSession, "T");
  EXPECT_EQ(list.Row(2).MemoryManager, "Old");
  EXPECT_EQ(ReadFile(path), "a;other;1;2;\r\nb;other;3;4;\r\nc;Old;5;6;\r\n");
}

TEST_F(ResultsListTest, RenamingToAnEmptyNameChangesNothing) {
  list.AddResultRow("a", "old", "", 1, 2, "T");
  // An empty name would make rows that are refused on reading, as a line without a manager is. The
  // rows stay as they are, but the list is still written, as the file's content shows.
  list.RenameMM("old", "");
  EXPECT_EQ(list.Row(0).MemoryManager, "old");
  EXPECT_EQ(ReadFile(path), "a;old;1;2;\r\n");
}

TEST_F(ResultsListTest, DeleteAllEmptiesTheListAndTheFile) {
  list.AddResultRow("a", "mm", "", 1, 2, "T");
  list.SaveResults();
  list.DeleteAllResults();
  EXPECT_EQ(list.ResultCount(), 0);
  EXPECT_EQ(ReadFile(path), "");
  // Clearing a list that is already empty must be harmless.
  EXPECT_NO_THROW(list.DeleteAllResults());
}

// A list that read the file before another one cleared it adds its new rows only.
TEST_F(ResultsListTest, AClearHoldsAgainstAListThatReadTheFileBefore) {
  WriteFile("a;mm;1;2;\r\nb;mm;3;4;\r\n");
  TResultsList writer(path);
  // The writer holds both old rows in memory when the other list clears the file. Its next record
  // must start from the file as it is and not from its own rows, or the clear would be undone.
  writer.ReloadResults();
  list.ReloadResults();
  list.DeleteAllResults();
  writer.AddRunRecord({"c", "mm", "", 5, 6, 0, {}});
  EXPECT_EQ(ReadFile(path), "c;mm;5;6;;0\r\n");
  EXPECT_EQ(writer.ResultCount(), 1);
}

// Ten writers and one clear: afterwards the file holds exactly the rows recorded after
// it; no row that the file held before the clear comes back.
TEST_F(ResultsListTest, TenWritersAndAClearKeepOnlyTheRowsRecordedAfterIt) {
  constexpr int writers = 10, after = 3;
  const std::string cleared = folder.File("cleared"), before = folder.File("before");
  // The children 0 to 9 write, and the one numbered 10 clears. Each child has its own list, so
  // they meet only through the file.
  RunInChildrenTogether(writers + 1, [&](int child) {
    TResultsList mine(path);
    mine.ReloadResults();
    if (child == writers) {
      while (SplitTextLines(FileExists(path) ? ReadFile(path) : "").size() < 30) usleep(1000);
      // Only rows seen before the clear can be required to stay away. A writer may still add one
      // of its numbered rows just after the clear, which is allowed; since each number is used
      // once per child, such a row never equals one of those seen.
      const std::string seen = ReadFile(path);
      mine.DeleteAllResults();
      ReplaceFileAtomically(before, seen);
      // This file tells the writers that the clear is over, so it is made after the clear and not
      // before. They look for it before each further row and then record their last three.
      ReplaceFileAtomically(cleared, "");
      return;
    }
    for (int i = 0; !FileExists(cleared) && i < 2000; ++i)
      mine.AddRunRecord({"before " + std::to_string(i), "mm" + std::to_string(child), "", 1, 2, 0, {}});
    for (int i = 0; i < after; ++i)
      mine.AddRunRecord({"after " + std::to_string(i), "mm" + std::to_string(child), "", 1, 2, 0, {}});
  });
  const TLines seen = SplitTextLines(ReadFile(before));
  // Without this floor an empty list of earlier rows would let the loop below pass with nothing
  // checked.
  ASSERT_GE(seen.size(), 30u);
  const TLines lines = SplitTextLines(ReadFile(path));
  const std::multiset<std::string> rows(lines.begin(), lines.end());
  for (const std::string& line : seen) EXPECT_EQ(rows.count(line), 0u) << "came back: " << line;
  for (int child = 0; child < writers; ++child)
    for (int i = 0; i < after; ++i)
      EXPECT_EQ(rows.count("\"after " + std::to_string(i) + "\";mm" + std::to_string(child) + ";1;2;;0"), 1u);
  // A set drops repeated lines, so equal sizes mean that no line occurs twice.
  EXPECT_EQ(std::set<std::string>(lines.begin(), lines.end()).size(), lines.size()) << "a row written twice";
}

// ---- One file shared by several processes ----

TEST_F(ResultsListTest, RecordersRunningTogetherLoseNoRow) {
  WriteFile("\"Earlier run\";old;1;2;\r\n");
  constexpr int children = 8, records = 12;
  RunInChildrenTogether(children, [&](int child) {
    TResultsList mine(path);
    mine.ReloadResults();
    for (int i = 0; i < records; ++i)
      mine.AddRunRecord({"Bench " + std::to_string(i), "mm" + std::to_string(child), "", 1, 2, 0, {}});
  });
  list.ReloadResults();
  // One row from before and 8 * 12 = 96 new ones make 97. Fewer would mean that one process wrote
  // back an older state of the file over another's row.
  ASSERT_EQ(list.ResultCount(), 1 + children * records);
  std::multiset<std::string> rows;
  for (int r = 0; r < list.ResultCount(); ++r) rows.insert(list.Row(r).MemoryManager + "/" + list.Row(r).Benchmark);
  for (int child = 0; child < children; ++child)
    for (int i = 0; i < records; ++i)
      EXPECT_EQ(rows.count("mm" + std::to_string(child) + "/Bench " + std::to_string(i)), 1u);
  // New rows go behind those already there, whichever process was first.
  EXPECT_EQ(list.Row(0).Benchmark, "Earlier run");
}

// Every change starts from the file as it is now: what another list added since is
// kept, and what it removed or renamed stays so.
TEST_F(ResultsListTest, EveryChangeKeepsWhatAnotherListChangedSince) {
  WriteFile("a;X;1;2;\r\nb;Y;3;4;\r\nc;X;5;6;\r\n");
  TResultsList other(path);
  list.ReloadResults();
  other.ReloadResults();
  other.AddRunRecord({"d", "Z", "", 7, 8, 0, {}});
  // This list has not seen d. Recording e reads it in first, which gives five rows: d is F because
  // another list recorded it, e is T because this one did.
  list.AddRunRecord({"e", "X", "", 9, 10, 0, {}});
  EXPECT_EQ(ReadFile(path), "a;X;1;2;\r\nb;Y;3;4;\r\nc;X;5;6;\r\nd;Z;7;8;;0\r\ne;X;9;10;;0\r\n");
  EXPECT_EQ(list.ResultCount(), 5);
  EXPECT_EQ(list.Row(3).CurrentSession, "F");
  EXPECT_EQ(list.Row(4).CurrentSession, "T");
  other.DeleteResultsForMM("X");
  other.RenameMM("Y", "W");
  // The other list has removed a, c and e with manager X and renamed Y. Saving must not bring e
  // back, although this list recorded it: the row was already written once, so its absence now
  // means that it was deleted.
  list.SaveResults();
  EXPECT_EQ(ReadFile(path), "b;W;3;4;\r\nd;Z;7;8;;0\r\n");
  list.RenameMM("Z", "V");
  EXPECT_EQ(ReadFile(path), "b;W;3;4;\r\nd;V;7;8;;0\r\n");
  other.AddRunRecord({"f", "U", "", 1, 1, 0, {}});
  EXPECT_EQ(ReadFile(path), "b;W;3;4;\r\nd;V;7;8;;0\r\nf;U;1;1;;0\r\n");
}

// A list attached to the file keeps none of its rows: a record is appended after every
// byte the file held (a last line without its end gets one), and saving adds only the
// rows that a failed write left.
TEST_F(ResultsListTest, AnAttachedListAppendsItsRowsAfterEveryByteOfTheFile) {
  // The text mixes three kinds of line end and has none after its last line. The literal is split
  // behind the mark because the a that follows is a hexadecimal digit and would be read as part of
  // the escape.
  const std::string old = "\xEF\xBB\xBF" "a;mm;1;2;\r\n;;;;;\nb;mm;3;4;\rb;mm;-5";
  WriteFile(old);
  list.AttachToFile();
  EXPECT_EQ(list.ResultCount(), 0);
  // The two lines are the one of bare separators and the last one, whose ticks are negative and
  // whose peak is missing.
  EXPECT_EQ(list.UnreadLinesWarning(), "Warning: kept 2 lines of " + path + " unread (not result rows)");
  list.AddRunRecord({"c", "mm", "", 5, 6, 0, {}});
  EXPECT_EQ(ReadFile(path), old + "\r\nc;mm;5;6;;0\r\n");
  ASSERT_EQ(list.ResultCount(), 1);
  EXPECT_EQ(list.Row(0).Benchmark, "c");

  // Another list adds a row; this one neither reads it in nor writes it again.
  TResultsList other(path);
  other.ReloadResults();
  other.AddRunRecord({"d", "mm", "", 7, 8, 0, {}});
  list.AddRunRecord({"e", "mm", "", 9, 10, 0, {}});
  EXPECT_EQ(ReadFile(path), old + "\r\nc;mm;5;6;;0\r\nd;mm;7;8;;0\r\ne;mm;9;10;;0\r\n");
  // Only c and e were recorded by this list; d is in the file but not among its rows.
  EXPECT_EQ(list.ResultCount(), 2);
  EXPECT_FALSE(list.HasUnsavedRows());
  list.SaveResults();
  EXPECT_EQ(ReadFile(path), old + "\r\nc;mm;5;6;;0\r\nd;mm;7;8;;0\r\ne;mm;9;10;;0\r\n");

  // A record whose write fails stays, and the next save appends it.
  const std::string before = ReadFile(path);
  rlimit saved;
  getrlimit(RLIMIT_FSIZE, &saved);
  // By default the signal ends the process when a write passes the limit. Ignored, it lets the
  // write fail with an error that the list can report.
  const auto previous = signal(SIGXFSZ, SIG_IGN);
  rlimit limit = saved;
  // The new line is 15 bytes long, f;mm;11;12;;0 and its line end, so just the 5 bytes f;mm; can
  // be written before the failure.
  limit.rlim_cur = before.size() + 5;  // part of the line fits: the file is cut back to its old end
  setrlimit(RLIMIT_FSIZE, &limit);
  EXPECT_THROW(list.AddRunRecord({"f", "mm", "", 11, 12, 0, {}}), EOSError);
  // The limit holds for the whole process, so it is lifted before the test writes anything else.
  setrlimit(RLIMIT_FSIZE, &saved);
  signal(SIGXFSZ, previous);
  EXPECT_EQ(ReadFile(path), before);
  EXPECT_TRUE(list.HasUnsavedRows());
  list.SaveResults();
  EXPECT_EQ(ReadFile(path), before + "f;mm;11;12;;0\r\n");
  EXPECT_FALSE(list.HasUnsavedRows());
}

// A list that holds the file's rows and records after another process wrote the file
// shows the file as it is now; without another writer it only adds its row.
TEST_F(ResultsListTest, ARecordAfterAnotherWriterShowsTheFileAsItIsNow) {
  WriteFile("a;mm;1;2;\r\n");
  list.ReloadResults();
  std::vector<TResultsChange> changes;
  list.SetObserver([&](TResultsChange change) { changes.push_back(change); });
  // Nobody else has written since the reload, so one appended row is all the observer has to show.
  // The later record of d comes after another list's c and needs a full Reset.
  list.AddRunRecord({"b", "mm", "", 3, 4, 0, {}});
  TResultsList other(path);
  other.ReloadResults();
  other.AddRunRecord({"c", "mm", "", 5, 6, 0, {}});
  list.AddRunRecord({"d", "mm", "", 7, 8, 0, {}});
  EXPECT_EQ(changes, (std::vector<TResultsChange>{TResultsChange::RowAppended, TResultsChange::Reset}));
  ASSERT_EQ(list.ResultCount(), 4);
  EXPECT_EQ(list.Row(2).Benchmark, "c");
  EXPECT_EQ(list.Row(2).CurrentSession, "F");
  // Reading the file again must not cost the list its own flags: b was recorded here and stays T,
  // while c came from the other list.
  EXPECT_EQ(list.Row(1).CurrentSession, "T");
  EXPECT_EQ(list.Row(3).CurrentSession, "T");
  EXPECT_EQ(ReadFile(path), "a;mm;1;2;\r\nb;mm;3;4;;0\r\nc;mm;5;6;;0\r\nd;mm;7;8;;0\r\n");
}

TEST_F(ResultsListTest, ALinkedFileKeepsItsLinkAndModeAndGetsTheRowInItsTarget) {
  const std::string target = folder.File("shared.csv");
  ReplaceFileAtomically(target, "a;mm;1;2;\r\n");
  // Replacing a file by renaming a new one over it would turn the link into a plain file and give
  // the target a new mode. Both are therefore checked after an added row, and the link once more
  // after the clear.
  ASSERT_EQ(chmod(target.c_str(), 0600), 0);
  ASSERT_EQ(symlink("shared.csv", path.c_str()), 0);
  list.ReloadResults();
  list.AddRunRecord({"b", "mm", "", 3, 4, 0, {}});
  struct stat st;
  ASSERT_EQ(lstat(path.c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  ASSERT_EQ(stat(target.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  EXPECT_EQ(ReadFile(target), "a;mm;1;2;\r\nb;mm;3;4;;0\r\n");
  // The lock is named after the target, so processes that reach the file by its own name and those
  // that come through the link wait for the same lock.
  EXPECT_TRUE(std::filesystem::exists(target + ".lock"));
  list.DeleteAllResults();
  EXPECT_EQ(ReadFile(target), "");
  ASSERT_EQ(lstat(path.c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
}

TEST_F(ResultsListTest, ARecordThatCannotBeWrittenStaysAndIsWrittenByTheNextChange) {
  list.ReloadResults();
  std::filesystem::create_directory(path);  // a folder in the file's place
  EXPECT_THROW(list.AddRunRecord({"a", "mm", "", 1, 2, 0, {}}), EQuillbarError);
  // The failed record is kept in the list. Once the folder is out of the way, the next one writes
  // both, in the order they were made.
  ASSERT_EQ(list.ResultCount(), 1);
  std::filesystem::remove(path);
  list.AddRunRecord({"b", "mm", "", 3, 4, 0, {}});
  EXPECT_EQ(ReadFile(path), "a;mm;1;2;;0\r\nb;mm;3;4;;0\r\n");
}

TEST_F(ResultsListTest, ARunRefusesBeforeItsFirstBenchmarkWhenTheResultsCannotBeWritten) {
  EXPECT_NO_THROW(list.CheckCanRecord());
  WriteFile("a;mm;1;2;\r\n");
  ASSERT_EQ(chmod(path.c_str(), 0200), 0);
  // Root may read the file and write into the folder whatever their modes say, so the refusals can
  // be expected only from an ordinary user.
  if (geteuid() != 0) {
    try {
      list.CheckCanRecord();
      ADD_FAILURE() << "no refusal for an unreadable file";
    } catch (const EQuillbarError& e) {
      EXPECT_NE(std::string(e.what()).find("Cannot read " + path), std::string::npos) << e.what();
    }
  }
  chmod(path.c_str(), 0644);
  // The file itself is readable and writable by now. The folder still has to accept new files, so
  // the check must look at it separately.
  ASSERT_EQ(chmod(folder.Path().c_str(), 0555), 0);
  if (geteuid() != 0) {
    try {
      list.CheckCanRecord();
      ADD_FAILURE() << "no refusal for a folder that cannot be written";
    } catch (const EQuillbarError& e) {
      EXPECT_NE(std::string(e.what()).find("Cannot write into the folder " + folder.Path()), std::string::npos)
          << e.what();
    }
  }
  // The permission is given back so that the scratch folder can be emptied and removed at the end.
  chmod(folder.Path().c_str(), 0755);
  // The device can be opened and written, yet nothing written to it is kept, so being able to
  // write is not enough for the check to pass.
  const TResultsList inDevice("/dev/null");
  EXPECT_THROW(inDevice.CheckCanRecord(), EQuillbarError);
}

// ---- Saves that never damage the file ----

TResultsList ListOfRows(const std::string& path, int rows, const std::string& memoryManager) {
  // The rows exist only in memory until the caller saves them. Such a list has never read the
  // file, so its save replaces the content instead of adding to it.
  TResultsList list(path);
  for (int i = 0; i < rows; ++i)
    list.AddResultRow("Benchmark number " + std::to_string(i), memoryManager, "20260102 03:04:05.006", i,
                      i * 3, "T");
  return list;
}

TEST_F(ResultsListTest, FailedWriteLeavesTheOldFileAsItWas) {
  ListOfRows(path, 3, "old").SaveResults();
  const std::string before = ReadFile(path);
  // Ten thousand rows need far more than the 4096 bytes allowed below, so the write is sure to
  // fail part of the way.
  TResultsList big = ListOfRows(path, 10000, "new");
  // A file-size limit makes the write fail as a full disk would.
  rlimit saved;
  getrlimit(RLIMIT_FSIZE, &saved);
  const auto previous = signal(SIGXFSZ, SIG_IGN);
  rlimit limit = saved;
  limit.rlim_cur = 4096;
  setrlimit(RLIMIT_FSIZE, &limit);
  // The outcome is kept in a flag and judged after the limit is lifted, because the limit would
  // also apply to a file that the test's own output goes to.
  bool failed = false;
  try {
    big.SaveResults();
  } catch (const EOSError&) {
    failed = true;
  }
  setrlimit(RLIMIT_FSIZE, &saved);
  signal(SIGXFSZ, previous);
  EXPECT_TRUE(failed);
  EXPECT_EQ(ReadFile(path), before);
  // A failed save has to remove its unfinished temporary file as well, or each failure would leave
  // another one in the folder.
  for (const auto& entry : std::filesystem::directory_iterator(folder.Path()))
    EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << entry.path();
}

TEST_F(ResultsListTest, SaveKilledAtAnyPointOfItsWriteLeavesTheOldFileWhole) {
  ListOfRows(path, 3, "old").SaveResults();
  const std::string before = ReadFile(path);
  // Each save is made by a list that has not read the file, so that it writes its own
  // rows whatever the file holds.
  ListOfRows(path, 10000, "new").SaveResults();
  // The finished file gives the sizes for the limits below: from no byte at all to all but the
  // last one, so even a nearly complete write is cut off.
  const std::string after = ReadFile(path);
  // With a file-size limit and the default action of SIGXFSZ, the kernel kills the saving
  // process the moment its write reaches the limit.
  for (const rlim_t killAt : {rlim_t{0}, rlim_t{1}, rlim_t{4095}, rlim_t{65536}, rlim_t{after.size() / 2},
                              rlim_t{after.size() - 1}}) {
    ReplaceFileAtomically(path, before);
    const pid_t pid = fork();
    if (pid == 0) {
      // The child sets the action itself and does not rely on what it inherits. The rows are built
      // before the limit is set, so that the save is what runs into it.
      signal(SIGXFSZ, SIG_DFL);
      const rlimit limit{killAt, killAt};
      TResultsList big = ListOfRows(path, 10000, "new");
      setrlimit(RLIMIT_FSIZE, &limit);
      big.SaveResults();
      // This is reached only if the save outlived the limit, and the check of the signal in the
      // parent then fails. _exit ends the child without running the exit handlers it shares with
      // the test program.
      _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << "killed at " << killAt;
    EXPECT_EQ(ReadFile(path), before) << "killed at " << killAt;
  }
  // Killed processes could not tidy up after themselves. A normal save must still succeed and give
  // the same bytes as before, whatever they left behind, a lock included.
  ListOfRows(path, 10000, "new").SaveResults();
  EXPECT_EQ(ReadFile(path), after);
}

}  // namespace
