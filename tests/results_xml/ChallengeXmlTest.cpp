// The challenge XML document in a scratch folder that is the current folder: loading
// and its repair, where the entries and their blocks go, the updates, the file and its
// backup, damaged documents.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "framework/BuildNames.h"
#include "platform/Files.h"
#include "results/ChallengeXml.h"
#include "results/DelimitedText.h"
#include "sysinfo/SystemInfoUnit.h"
#include "tests/support/TestSupport.h"

namespace {

using TLines = std::vector<std::string>;

// The two builds differ in every field, so a text taken from the wrong build shows up in any
// comparison. The processor fragment is already an XML line and is expected in the document as it
// stands, unlike the other fields, which are escaped.
const TBuildDescription FirstBuild{"1.2.3", "GCC12", "testmm-1.0", "<cpu leaf=\"13\">Test CPU one</cpu>", "Test OS 1"};
const TBuildDescription SecondBuild{"4.5.6", "GCC13", "othermm-2.0", "<cpu leaf=\"7\">Test CPU two</cpu>", "Test OS 2"};

// Both results are passed as whole lines, tags included, so that a test can also expect the
// single-space form of a list that has not run. An entry is always these six lines, a number the
// count of the concurrent test relies on.
TLines ValidationEntry(const TBuildDescription& build, const std::string& result, const std::string& extraResult) {
  return {"<validation version=\"" + build.Version + "\" compiler=\"" + build.Compiler + "\" MM=\"" + build.MM + "\">",
          build.ProcessorFragment,
          "<os>" + build.OS + "</os>",
          result,
          extraResult,
          "</validation>"};
}

// Four fixed lines plus one for each result, so an entry with three results takes seven lines. An
// empty list gives an entry that goes straight from the operating system to the closing tag.
TLines BenchmarkEntry(const TBuildDescription& build, const TLines& results) {
  TLines lines{"<benchmark version=\"" + build.Version + "\" compiler=\"" + build.Compiler + "\" MM=\"" + build.MM + "\">",
               build.ProcessorFragment, "<os>" + build.OS + "</os>"};
  lines.insert(lines.end(), results.begin(), results.end());
  lines.push_back("</benchmark>");
  return lines;
}

// The lines of every part, one after the other.
TLines Join(std::initializer_list<TLines> parts) {
  TLines lines;
  for (const TLines& part : parts) lines.insert(lines.end(), part.begin(), part.end());
  return lines;
}

// What loading produces when there is nothing to load, and also the smallest document that entries
// can be added to.
const TLines NewDocument{"<mmchallenge>", "<devazez>", "</devazez>", "</mmchallenge>"};

class ChallengeXmlTest : public testing::Test {
 protected:
  TScratchFolder folder{true};
  TBuildDescription build = FirstBuild;
  int described = 0;
  // The callback reads the build member at the moment it is called, so a test can change the build
  // between two steps, and the counter shows how often the document asked for it. The members it
  // uses are declared before the document and so outlive it.
  TChallengeXml xml{[this] {
    ++described;
    return build;
  }};
  TResultsList results{folder.File("results.csv")};

  static std::string FileText(const char* name = ChallengeXmlFileName) { return ReadWholeFile(name); }
  static TLines FileLines() { return SplitTextLines(FileText()); }
  static void WriteDocument(const std::string& text) { ReplaceFileAtomically(ChallengeXmlFileName, text); }
  // Manager and time are fixed, and the default ticks and peak are the ones ResultLine expects by
  // default. Session T marks a row of this run, F one that came from the results file.
  void AddRow(const std::string& name, const std::string& session, std::int64_t ticks = 11, std::int64_t peak = 2048) {
    results.AddResultRow(name, "testmm", "20260102 03:04:05.006", ticks, peak, session);
  }
  // Nothing is escaped here: a test with special characters passes the name in its escaped form.
  // The numbers are strings because they are compared as text.
  static std::string ResultLine(const std::string& name, const std::string& mticks = "11", const std::string& mem = "2048") {
    return "<result name=\"" + name + "\" time=\"20260102 03:04:05.006\" mticks=\"" + mticks + "\" mem=\"" + mem + "\" />";
  }
  // Each successful save is expected to leave the backup identical to the file just written, not
  // to the content before it.
  void ExpectBackupEqualsTheFile() const {
    EXPECT_EQ(ReadWholeFile(ChallengeXmlBackupName), FileText());
  }
};

// ---- Loading ----

TEST_F(ChallengeXmlTest, ANewDocumentHasFourLinesAndLoadingWritesNothing) {
  xml.LoadChallengeXml();
  EXPECT_EQ(xml.LinesForTests(), NewDocument);
  EXPECT_FALSE(FileExists(ChallengeXmlFileName));
  EXPECT_FALSE(FileExists(ChallengeXmlBackupName));
}

TEST_F(ChallengeXmlTest, AnEmptyFileStartsANewDocument) {
  // An empty file counts as no document at all, so it gives the same four lines as an absent one.
  // The file itself stays empty until a save.
  WriteDocument("");
  xml.LoadChallengeXml();
  EXPECT_EQ(xml.LinesForTests(), NewDocument);
  EXPECT_EQ(FileText(), "");
}

// The search for the end of devazez goes by whole lines, and the pair is inserted before the last
// line. The first two cases differ only in their line ends and must give the same lines; the
// second also lacks a line end after the root.
TEST_F(ChallengeXmlTest, AFileWithoutTheEndOfDevazezGetsTheEmptyPairBeforeItsLastLine) {
  const struct {
    const char* Text;
    TLines Expected;
  } cases[] = {
      {"<mmchallenge>\r\n<other/>\r\n</mmchallenge>\r\n",
       {"<mmchallenge>", "<other/>", "<devazez>", "</devazez>", "</mmchallenge>"}},
      {"<mmchallenge>\n<other/>\n</mmchallenge>", {"<mmchallenge>", "<other/>", "<devazez>", "</devazez>", "</mmchallenge>"}},
      {"<mmchallenge/>", {"<devazez>", "</devazez>", "<mmchallenge/>"}},
  };
  for (const auto& c : cases) {
    WriteDocument(c.Text);
    xml.LoadChallengeXml();
    // An expected text that starts with the pair marks the refused case and is not itself
    // compared. With a single line, before the last line means before the root, so the document is
    // dropped and its lines end up empty.
    if (c.Expected.front() == "<devazez>") {
      // The repair would put the pair outside the root: the file is refused.
      EXPECT_THROW(xml.CheckCanSave(), EQuillbarError) << c.Text;
      EXPECT_TRUE(xml.LinesForTests().empty()) << c.Text;
    } else {
      EXPECT_EQ(xml.LinesForTests(), c.Expected) << c.Text;
    }
    // Neither loading nor the check writes, so the text is still there byte for byte, including
    // its own kind of line ends.
    EXPECT_EQ(FileText(), c.Text);
  }
}

TEST_F(ChallengeXmlTest, AFileWithTheEndOfDevazezInAnyCaseIsTakenAsItIs) {
  // If the search minded case, the closing line in capitals would be overlooked and a second,
  // lower-case pair added. The comment line inside the block must survive too.
  const std::string text = "<MMChallenge>\r\n<DEVAZEZ>\r\n<!-- kept -->\r\n</DEVAZEZ>\r\n</MMChallenge>\r\n";
  WriteDocument(text);
  xml.LoadChallengeXml();
  EXPECT_EQ(xml.LinesForTests(), (TLines{"<MMChallenge>", "<DEVAZEZ>", "<!-- kept -->", "</DEVAZEZ>", "</MMChallenge>"}));
  EXPECT_EQ(FileText(), text);
}

TEST(ChallengeXmlLineSearch, WholeLineIgnoringCaseFirstMatchNothingTrimmed) {
  // Index 0 has a space before the bracket and index 1 a leading space, so neither matches. Index
  // 2 matches with case ignored and wins over the exact text at index 3, because the first match
  // counts.
  const TLines lines{"<benchmarks >", " <benchmarks>", "<BenchMarks>", "<benchmarks>"};
  EXPECT_EQ(IndexOfLine(lines, "<benchmarks>"), 2);
  // The beginning of a line is not enough, and an empty list gives -1 like any other search
  // without a match.
  EXPECT_EQ(IndexOfLine(lines, "<benchmarks"), -1);
  EXPECT_EQ(IndexOfLine({}, "<benchmarks>"), -1);
}

TEST(ChallengeXmlOutcome, PassOrTheFailedNames) {
  // The list of failed names alone decides: empty means a pass. Otherwise the names are taken over
  // unchanged, with the semicolon after the last one.
  EXPECT_EQ(ValidationOutcome(""), "PASS");
  EXPECT_EQ(ValidationOutcome("Validate2;Validate14;"), "FAILED: Validate2;Validate14;");
}

// ---- Validation entries ----

TEST_F(ChallengeXmlTest, FirstStartThenANormalValidationWithFailures) {
  xml.LoadChallengeXml();
  xml.AddValidationEntry();
  // The two flags say which lists ran, and each is followed by the failures of its list. The extra
  // list did not run, so its line keeps the single space.
  xml.UpdateValidationResults(true, "Validate2;Validate14;", false, "");
  // Compared as raw text and not as lines, which also pins the CRLF after every line, the last one
  // included.
  EXPECT_EQ(FileText(),
            "<mmchallenge>\r\n<devazez>\r\n<validations>\r\n"
            "<validation version=\"1.2.3\" compiler=\"GCC12\" MM=\"testmm-1.0\">\r\n"
            "<cpu leaf=\"13\">Test CPU one</cpu>\r\n<os>Test OS 1</os>\r\n"
            "<result>FAILED: Validate2;Validate14;</result>\r\n<extraresult> </extraresult>\r\n</validation>\r\n"
            "</validations>\r\n</devazez>\r\n</mmchallenge>\r\n");
  ExpectBackupEqualsTheFile();
}

TEST_F(ChallengeXmlTest, EveryListRunRewritesTheSameEntry) {
  xml.LoadChallengeXml();
  xml.AddValidationEntry();
  xml.UpdateValidationResults(true, "Validate2;", false, "");
  // The empty list must replace the earlier failure, turning the line into a pass rather than
  // adding a second result line.
  xml.UpdateValidationResults(true, "", false, "");
  EXPECT_EQ(FileLines(), Join({{"<mmchallenge>", "<devazez>", "<validations>"},
                               ValidationEntry(FirstBuild, "<result>PASS</result>", "<extraresult> </extraresult>"),
                               {"</validations>", "</devazez>", "</mmchallenge>"}}));
  // The normal list is reported again together with the extra one, so both lines of the entry are
  // written by this update.
  xml.UpdateValidationResults(true, "", true, "Validate32;");
  EXPECT_EQ(FileLines(), Join({{"<mmchallenge>", "<devazez>", "<validations>"},
                               ValidationEntry(FirstBuild, "<result>PASS</result>", "<extraresult>FAILED: Validate32;</extraresult>"),
                               {"</validations>", "</devazez>", "</mmchallenge>"}}));
  ExpectBackupEqualsTheFile();
}

TEST_F(ChallengeXmlTest, OnlyTheListsThatRanAreWritten) {
  xml.LoadChallengeXml();
  xml.AddValidationEntry();
  // The names given for the normal list are not used, because its flag says that it did not run.
  // Its line keeps the single space instead of showing a failure.
  xml.UpdateValidationResults(false, "ignored;", true, "");
  EXPECT_EQ(FileLines(), Join({{"<mmchallenge>", "<devazez>", "<validations>"},
                               ValidationEntry(FirstBuild, "<result> </result>", "<extraresult>PASS</extraresult>"),
                               {"</validations>", "</devazez>", "</mmchallenge>"}}));
}

TEST_F(ChallengeXmlTest, ValidationsAfterBenchmarksGoDirectlyBeforeTheBenchmarksBlock) {
  xml.LoadChallengeXml();
  xml.AddBenchmarkEntry();
  AddRow("Block downsize", "T");
  xml.UpdateBenchmarkResults(results);
  // The benchmarks block is already in the document, so the new validations block cannot simply go
  // at the end of devazez: it is inserted directly before the benchmarks. Validations thus come
  // first whichever step ran first.
  xml.AddValidationEntry();
  xml.UpdateValidationResults(true, "", false, "");
  EXPECT_EQ(FileLines(), Join({{"<mmchallenge>", "<devazez>", "<validations>"},
                               ValidationEntry(FirstBuild, "<result>PASS</result>", "<extraresult> </extraresult>"),
                               {"</validations>", "<benchmarks>"},
                               BenchmarkEntry(FirstBuild, {ResultLine("Block downsize")}),
                               {"</benchmarks>", "</devazez>", "</mmchallenge>"}}));
}

TEST_F(ChallengeXmlTest, BenchmarksAfterValidationsGoAfterTheValidationsBlock) {
  xml.LoadChallengeXml();
  xml.AddValidationEntry();
  xml.UpdateValidationResults(false, "", true, "Validate33;");
  // Here the validations block is the one already present, and the new benchmarks block goes
  // between it and the end of devazez, giving the same block order as the opposite sequence of
  // steps.
  xml.AddBenchmarkEntry();
  AddRow("Block downsize", "T");
  xml.UpdateBenchmarkResults(results);
  EXPECT_EQ(FileLines(), Join({{"<mmchallenge>", "<devazez>", "<validations>"},
                               ValidationEntry(FirstBuild, "<result> </result>", "<extraresult>FAILED: Validate33;</extraresult>"),
                               {"</validations>", "<benchmarks>"},
                               BenchmarkEntry(FirstBuild, {ResultLine("Block downsize")}),
                               {"</benchmarks>", "</devazez>", "</mmchallenge>"}}));
}

// ---- Benchmark entries ----

TEST_F(ChallengeXmlTest, TheEntryListsThisSessionsRowsInListOrderAndIsRewrittenByEveryUpdate) {
  xml.LoadChallengeXml();
  xml.AddBenchmarkEntry();
  // Until the first update the new entry holds one result line with a single space. Real rows then
  // take its place.
  EXPECT_EQ(xml.LinesForTests(), Join({{"<mmchallenge>", "<devazez>", "<benchmarks>"},
                                           BenchmarkEntry(FirstBuild, {"<result> </result>"}),
                                           {"</benchmarks>", "</devazez>", "</mmchallenge>"}}));
  // The row of session F must stay out of the entry. The lower-case t below still counts as this
  // session, so the mark is compared without regard to case.
  AddRow("From the file", "F");
  AddRow("First run", "T", 1, 100);
  AddRow("Second run", "t", 2, 200);
  xml.UpdateBenchmarkResults(results);
  const TLines twoRuns = Join({{"<mmchallenge>", "<devazez>", "<benchmarks>"},
                               BenchmarkEntry(FirstBuild, {ResultLine("First run", "1", "100"), ResultLine("Second run", "2", "200")}),
                               {"</benchmarks>", "</devazez>", "</mmchallenge>"}});
  EXPECT_EQ(FileLines(), twoRuns);
  ExpectBackupEqualsTheFile();
  // An update lists all rows of the session again, so the first two lines must neither be doubled
  // nor lost when the third is added.
  AddRow("Third run", "T", 3, 300);
  xml.UpdateBenchmarkResults(results);
  EXPECT_EQ(FileLines(), Join({{"<mmchallenge>", "<devazez>", "<benchmarks>"},
                               BenchmarkEntry(FirstBuild, {ResultLine("First run", "1", "100"), ResultLine("Second run", "2", "200"),
                                                           ResultLine("Third run", "3", "300")}),
                               {"</benchmarks>", "</devazez>", "</mmchallenge>"}}));
  ExpectBackupEqualsTheFile();
}

TEST_F(ChallengeXmlTest, RowsThatLeftTheListLeaveTheEntryAndNoRowsLeaveNoResultLine) {
  xml.LoadChallengeXml();
  xml.AddBenchmarkEntry();
  AddRow("First run", "T");
  xml.UpdateBenchmarkResults(results);
  results.DeleteAllResults();
  // With no rows left, the result lines go and the single-space line does not come back, which
  // leaves the four fixed lines of the entry.
  xml.UpdateBenchmarkResults(results);
  EXPECT_EQ(FileLines(), Join({{"<mmchallenge>", "<devazez>", "<benchmarks>"}, BenchmarkEntry(FirstBuild, {}),
                               {"</benchmarks>", "</devazez>", "</mmchallenge>"}}));
  // The entry must still be found when it has no result line, so that later rows can be put
  // between the operating system and the closing tag.
  AddRow("Later run", "T");
  xml.UpdateBenchmarkResults(results);
  EXPECT_EQ(FileLines(), Join({{"<mmchallenge>", "<devazez>", "<benchmarks>"},
                               BenchmarkEntry(FirstBuild, {ResultLine("Later run")}),
                               {"</benchmarks>", "</devazez>", "</mmchallenge>"}}));
}

TEST_F(ChallengeXmlTest, ValuesAreEscaped) {
  // Set before the entry is added, since its texts are taken at that moment; a later change would
  // not reach the document.
  build.MM = "a&b\"c'";
  build.OS = "<os>";
  xml.LoadChallengeXml();
  xml.AddBenchmarkEntry();
  AddRow("Tom & \"Jerry\" <1>", "T");
  xml.UpdateBenchmarkResults(results);
  const TLines lines = FileLines();
  // Three lines open the document and its block, so the entry's opening tag is at index 3, the
  // processor fragment at 4, the operating system at 5 and the only result at 6.
  EXPECT_EQ(lines[3], "<benchmark version=\"1.2.3\" compiler=\"GCC12\" MM=\"a&amp;b&quot;c&apos;\">");
  EXPECT_EQ(lines[5], "<os>&lt;os&gt;</os>");
  EXPECT_EQ(lines[6], ResultLine("Tom &amp; &quot;Jerry&quot; &lt;1&gt;"));
}

// ---- Earlier runs and other builds ----

TEST_F(ChallengeXmlTest, AnEarlierFileInCapitalsKeepsItsEntriesAndGetsTheNewOnesLast) {
  // The block tags are in capitals, so the new entries land inside these blocks only if the blocks
  // are found without regard to case. Otherwise a second pair of lower-case blocks would appear.
  const TLines earlier = Join({{"<MMCHALLENGE>", "<DEVAZEZ>", "<VALIDATIONS>"},
                               ValidationEntry(SecondBuild, "<result>PASS</result>", "<extraresult>PASS</extraresult>"),
                               {"</VALIDATIONS>", "<BENCHMARKS>"},
                               BenchmarkEntry(SecondBuild, {ResultLine("Old run", "9", "900")}),
                               {"</BENCHMARKS>", "</DEVAZEZ>", "</MMCHALLENGE>"}});
  WriteDocument(JoinTextLines(earlier));
  xml.LoadChallengeXml();
  xml.AddValidationEntry();
  xml.UpdateValidationResults(true, "Validate5;", false, "");
  xml.AddBenchmarkEntry();
  AddRow("New run", "T");
  xml.UpdateBenchmarkResults(results);
  // Each new entry goes directly before the closing tag of its block, after the older build's
  // entry, and the tags keep their capitals.
  EXPECT_EQ(FileLines(), Join({{"<MMCHALLENGE>", "<DEVAZEZ>", "<VALIDATIONS>"},
                               ValidationEntry(SecondBuild, "<result>PASS</result>", "<extraresult>PASS</extraresult>"),
                               ValidationEntry(FirstBuild, "<result>FAILED: Validate5;</result>", "<extraresult> </extraresult>"),
                               {"</VALIDATIONS>", "<BENCHMARKS>"},
                               BenchmarkEntry(SecondBuild, {ResultLine("Old run", "9", "900")}),
                               BenchmarkEntry(FirstBuild, {ResultLine("New run")}),
                               {"</BENCHMARKS>", "</DEVAZEZ>", "</MMCHALLENGE>"}}));
}

TEST_F(ChallengeXmlTest, ASecondRunOfTheProgramAddsItsOwnEntries) {
  xml.LoadChallengeXml();
  xml.AddValidationEntry();
  xml.UpdateValidationResults(true, "", false, "");
  xml.AddBenchmarkEntry();
  AddRow("First program run", "T");
  xml.UpdateBenchmarkResults(results);

  build = SecondBuild;
  // A new document object stands for a new start of the program. It has no entries of its own yet,
  // so it must append instead of rewriting those of the first run.
  TChallengeXml next([this] { return build; });
  TResultsList nextResults(folder.File("results.csv"));
  // The first run's row now counts as loaded from the file. It must not be repeated in the second
  // build's entry, while the first entry keeps it.
  nextResults.AddResultRow("First program run", "testmm", "20260102 03:04:05.006", 11, 2048, "F");
  nextResults.AddResultRow("Second program run", "testmm", "20260102 03:04:05.006", 11, 2048, "T");
  next.LoadChallengeXml();
  next.AddValidationEntry();
  next.UpdateValidationResults(false, "", true, "");
  next.AddBenchmarkEntry();
  next.UpdateBenchmarkResults(nextResults);
  EXPECT_EQ(FileLines(), Join({{"<mmchallenge>", "<devazez>", "<validations>"},
                               ValidationEntry(FirstBuild, "<result>PASS</result>", "<extraresult> </extraresult>"),
                               ValidationEntry(SecondBuild, "<result> </result>", "<extraresult>PASS</extraresult>"),
                               {"</validations>", "<benchmarks>"},
                               BenchmarkEntry(FirstBuild, {ResultLine("First program run")}),
                               BenchmarkEntry(SecondBuild, {ResultLine("Second program run")}),
                               {"</benchmarks>", "</devazez>", "</mmchallenge>"}}));
}

TEST_F(ChallengeXmlTest, TheEntryTextsAreTakenWhenTheEntryIsAdded) {
  xml.LoadChallengeXml();
  xml.AddValidationEntry();
  // Still 1 after loading and adding, so loading alone does not ask for the description.
  EXPECT_EQ(described, 1);
  build = SecondBuild;
  xml.AddBenchmarkEntry();
  EXPECT_EQ(described, 2);
  // Changed after both entries exist. The updates must not ask again, so the count stays 2 and
  // this text appears nowhere in the file.
  build.OS = "changed later";
  xml.UpdateValidationResults(true, "", true, "");
  AddRow("Run", "T");
  xml.UpdateBenchmarkResults(results);
  EXPECT_EQ(described, 2);
  // The validation entry carries the first build and the benchmark entry the second, each as it
  // was when that entry was added.
  EXPECT_EQ(FileLines(), Join({{"<mmchallenge>", "<devazez>", "<validations>"},
                               ValidationEntry(FirstBuild, "<result>PASS</result>", "<extraresult>PASS</extraresult>"),
                               {"</validations>", "<benchmarks>"}, BenchmarkEntry(SecondBuild, {ResultLine("Run")}),
                               {"</benchmarks>", "</devazez>", "</mmchallenge>"}}));
}

TEST(ChallengeXmlBuild, DescribesThisBuildOnThisMachine) {
  const TBuildDescription build = DescribeThisBuild();
  EXPECT_EQ(build.Version, ProgramVersion());
  EXPECT_EQ(build.Compiler, CompilerName);
  EXPECT_EQ(build.MM, MMName);
  // Finding the text at position 0 when searching back from position 0 is a test for the prefix.
  EXPECT_EQ(build.ProcessorFragment.rfind("<cpu ", 0), 0u);
  // The document is kept as a list of lines, and an entry counts on its processor fragment taking
  // exactly one of them.
  EXPECT_EQ(build.ProcessorFragment.find('\n'), std::string::npos);
  EXPECT_EQ(build.OS, OSDescription());
}

// ---- The file and its backup ----

TEST_F(ChallengeXmlTest, TheBackupIsReplacedByTheDocumentJustWritten) {
  // The old backup has content that no save here could produce, so equality with the file proves
  // that it was replaced.
  ReplaceFileAtomically(ChallengeXmlBackupName, "stale backup\r\n");
  WriteDocument("<mmchallenge>\r\n<devazez>\r\n</devazez>\r\n</mmchallenge>\r\n");
  xml.LoadChallengeXml();
  xml.AddValidationEntry();
  xml.UpdateValidationResults(true, "", false, "");
  ExpectBackupEqualsTheFile();
  xml.UpdateValidationResults(true, "Validate1;", false, "");
  ExpectBackupEqualsTheFile();
  EXPECT_NE(FileText().find("<result>FAILED: Validate1;</result>\r\n"), std::string::npos);
}

TEST_F(ChallengeXmlTest, AFailedSaveRaisesKeepsTheDocumentAndWritesNoBackup) {
  // The non-empty folder lets loading and adding an entry pass but makes the write fail, so the
  // exception comes from the update.
  std::filesystem::create_directories(std::string(ChallengeXmlFileName) + "/in-the-way");
  xml.LoadChallengeXml();
  xml.AddValidationEntry();
  EXPECT_THROW(xml.UpdateValidationResults(true, "", false, ""), EQuillbarError);
  // The backup is written only after the file itself, so a failed save must not leave one behind.
  EXPECT_FALSE(FileExists(ChallengeXmlBackupName));
  // Index 6 is the normal result: three opening lines, then the entry's tag, processor and
  // operating system. The update reached the document in memory although the save failed.
  EXPECT_EQ(xml.LinesForTests()[6], "<result>PASS</result>");
  // Nothing was lost: once the way is clear the next save writes it.
  std::filesystem::remove_all(ChallengeXmlFileName);
  // Saving again needs no further update, because the document in memory already holds the result.
  xml.SaveChallengeXml();
  EXPECT_EQ(FileLines(), xml.LinesForTests());
  ExpectBackupEqualsTheFile();
}

TEST_F(ChallengeXmlTest, AFailedBackupIsNotNoticed) {
  // Only the backup's name is blocked this time. The file must still be written in full and the
  // update must not raise.
  std::filesystem::create_directories(std::string(ChallengeXmlBackupName) + "/in-the-way");
  xml.LoadChallengeXml();
  xml.AddValidationEntry();
  EXPECT_NO_THROW(xml.UpdateValidationResults(true, "", false, ""));
  EXPECT_EQ(FileLines(), xml.LinesForTests());
}

// ---- Several builds writing the file at once ----

// Each child is a program run of its own build (its manager "mm<k>"): one validation
// entry, one benchmark entry with three results recorded one after the other.
TEST_F(ChallengeXmlTest, ProgramRunsTogetherKeepEveryEntryWithItsOwnResults) {
  constexpr int children = 6;
  RunInChildrenTogether(children, [&](int child) {
    TBuildDescription mine = FirstBuild;
    // The manager name is the only difference between the children's builds, so it tells whose
    // entry is whose.
    mine.MM = "mm" + std::to_string(child);
    TChallengeXml document([&] { return mine; });
    // Each child has its own results file, which leaves the challenge file and its backup as the
    // only files they compete for.
    TResultsList rows(folder.File("results" + std::to_string(child) + ".csv"));
    document.LoadChallengeXml();
    document.AddValidationEntry();
    document.UpdateValidationResults(true, "Validate" + std::to_string(child) + ";", false, "");
    for (int i = 0; i < 3; ++i) {
      // Added once, before the first row, and then updated after each of the three rows. Adding it
      // in every round would leave three benchmark entries for each child.
      if (i == 0) document.AddBenchmarkEntry();
      rows.AddResultRow("Run " + std::to_string(i), mine.MM, "20260102 03:04:05.006", 11, 2048, "T");
      document.UpdateBenchmarkResults(rows);
    }
    // Rewrites an entry that other children may since have surrounded with theirs. The normal
    // failure is given again and the extra list now passes.
    document.UpdateValidationResults(true, "Validate" + std::to_string(child) + ";", true, "");
  });
  const TLines lines = FileLines();
  ExpectBackupEqualsTheFile();
  for (int child = 0; child < children; ++child) {
    TBuildDescription mine = FirstBuild;
    mine.MM = "mm" + std::to_string(child);
    const TLines validation = ValidationEntry(
        mine, "<result>FAILED: Validate" + std::to_string(child) + ";</result>", "<extraresult>PASS</extraresult>");
    const TLines benchmark = BenchmarkEntry(mine, {ResultLine("Run 0"), ResultLine("Run 1"), ResultLine("Run 2")});
    // The order in which the children's entries arrive is not fixed, so each entry is searched for
    // as an unbroken run of lines. Lines of another entry mixed into it would make the search
    // fail.
    EXPECT_NE(std::search(lines.begin(), lines.end(), validation.begin(), validation.end()), lines.end()) << child;
    EXPECT_NE(std::search(lines.begin(), lines.end(), benchmark.begin(), benchmark.end()), lines.end()) << child;
  }
  // Together with the searches above, an exact count rules out doubled entries.
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "</validation>"), children);
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "</benchmark>"), children);
  // Three opening lines, six validation entries of 6 lines, two lines between the blocks, six
  // benchmark entries of 7 lines and three closing lines: 3 + 36 + 2 + 42 + 3 = 86.
  EXPECT_EQ(lines.size(), 3 + children * 6 + 2 + children * 7 + 3u);
}

// Another build's save between this run's updates: this run's entries stay where they
// were first written, the other's follow them.
TEST_F(ChallengeXmlTest, AnotherBuildsEntriesWrittenBetweenUpdatesAreKept) {
  xml.LoadChallengeXml();
  xml.AddValidationEntry();
  xml.UpdateValidationResults(true, "", false, "");
  TChallengeXml other([] { return SecondBuild; });
  other.LoadChallengeXml();
  other.AddValidationEntry();
  other.UpdateValidationResults(false, "", true, "Validate3;");
  // This object loaded before the other build saved, so its own lines know nothing of that entry.
  // Writing them out as they are would erase it; the save has to bring in what the file holds now.
  xml.UpdateValidationResults(true, "", true, "");
  xml.AddBenchmarkEntry();
  AddRow("Run", "T");
  xml.UpdateBenchmarkResults(results);
  EXPECT_EQ(FileLines(), Join({{"<mmchallenge>", "<devazez>", "<validations>"},
                               ValidationEntry(FirstBuild, "<result>PASS</result>", "<extraresult>PASS</extraresult>"),
                               ValidationEntry(SecondBuild, "<result> </result>",
                                               "<extraresult>FAILED: Validate3;</extraresult>"),
                               {"</validations>", "<benchmarks>"},
                               BenchmarkEntry(FirstBuild, {ResultLine("Run")}),
                               {"</benchmarks>", "</devazez>", "</mmchallenge>"}}));
  // After the save the document in memory also contains the other build's entry, so the two agree
  // again.
  EXPECT_EQ(xml.LinesForTests(), FileLines());
}

// ---- Damaged documents ----

// The damaged files an attack run left: each is refused, with the reason, before any
// entry is added, and stays as it was.
TEST_F(ChallengeXmlTest, ADamagedFileIsRefusedAndLeftAsItIs) {
  const std::string good = "<mmchallenge>\r\n<devazez>\r\n<benchmarks>\r\n</benchmarks>\r\n</devazez>\r\n</mmchallenge>\r\n";
  // Each reason is only the part of the message that must occur. The case with a zero byte gives
  // its length explicitly, because a plain literal would end at that byte.
  const struct {
    std::string Text;
    const char* Reason;
  } cases[] = {
      {good.substr(0, good.size() - 8), "line 6: a closing tag that does not match"},
      {good.substr(0, 30), "line 3: the document ends inside a tag"},
      {"<mmchallenge>\r\n<devazez>\r\n<benchmarks>\r\n</devazez>\r\n</mmchallenge>\r\n", "does not match"},
      {"<validations>\r\n</validations>\r\n<benchmarks>\r\n</benchmarks>\r\n", "line 3: text after the root element"},
      {"</devazez>\r\n", "no root element"},
      {"just text\r\n", "no root element"},
      {"<mmchallenge>\r\n</devazez>\r\n<devazez>\r\n</mmchallenge>\r\n", "does not match"},
      {"<mmchallenge>\r\n<devazez>\r\n</devazez>\r\n<benchmarks>\r\n</benchmarks>\r\n</mmchallenge>\r\n",
       "the benchmarks block is not inside"},
      {"<mmchallenge>\r\n<devazez>\r\n</devazez>\r\n</mmchallenge>\r\n<extra/>\r\n", "text after the root element"},
      {std::string("<mmchallenge>\r\n<devazez>\0\r\n</devazez>\r\n</mmchallenge>\r\n", 44), "a control character"},
      {"<mmchallenge>\r\n<devazez>\r\n<os>\xff\xfe</os>\r\n</devazez>\r\n</mmchallenge>\r\n", "not UTF-8"},
      {"<mmchallenge>\r\n<devazez>\r\n<a b=c/>\r\n</devazez>\r\n</mmchallenge>\r\n", "an unquoted attribute value"},
      {"<mmchallenge>\r\n<devazez>\r\nTom & Jerry\r\n</devazez>\r\n</mmchallenge>\r\n", "a bare '&'"},
      // One line: the repair would put the pair before the root.
      {"<mmchallenge><devazez>" + std::string(10 << 20, 'x') + "</devazez></mmchallenge>", "text after the root element"},
  };
  for (const auto& c : cases) {
    WriteDocument(c.Text);
    // Loading does not raise on a damaged file; the refusal comes from the check that follows and
    // again from each attempt to add an entry.
    xml.LoadChallengeXml();
    try {
      xml.CheckCanSave();
      ADD_FAILURE() << "not refused: " << c.Text.substr(0, 200);
    } catch (const EQuillbarError& e) {
      EXPECT_NE(std::string(e.what()).find("MMChallenge.xml is damaged ("), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find(c.Reason), std::string::npos) << e.what();
    }
    EXPECT_THROW(xml.AddBenchmarkEntry(), EQuillbarError);
    EXPECT_THROW(xml.AddValidationEntry(), EQuillbarError);
    // Compared inside a truth test and printed only up to 200 characters, because one case holds a
    // line of 10 MiB that a failed equality check would print in full.
    EXPECT_TRUE(FileText() == c.Text) << "changed: " << c.Text.substr(0, 200);
  }
  EXPECT_FALSE(FileExists(ChallengeXmlBackupName));
}

// A file damaged by another process between two saves is not added to either.
TEST_F(ChallengeXmlTest, AFileDamagedAfterLoadingIsNotReplaced) {
  xml.LoadChallengeXml();
  xml.AddBenchmarkEntry();
  AddRow("Run", "T");
  xml.UpdateBenchmarkResults(results);
  // The object still holds a sound document, and writing it would hide the damage. The update has
  // to look at the file first and raise, leaving the cut text in place.
  WriteDocument("<mmchallenge>\r\n<devaz");
  EXPECT_THROW(xml.UpdateBenchmarkResults(results), EQuillbarError);
  EXPECT_EQ(FileText(), "<mmchallenge>\r\n<devaz");
}

TEST_F(ChallengeXmlTest, UpdatesWithoutTheirEntryRaiseAndWriteNothing) {
  WriteDocument("<mmchallenge>\r\n<devazez>\r\n</devazez>\r\n</mmchallenge>\r\n");
  xml.LoadChallengeXml();
  AddRow("Run", "T");
  // An update only rewrites an entry that this object added earlier. Without one it raises, even
  // though the loaded document is sound and a row is waiting.
  EXPECT_THROW(xml.UpdateBenchmarkResults(results), EQuillbarError);
  EXPECT_THROW(xml.UpdateValidationResults(true, "", false, ""), EQuillbarError);
  // Unchanged lines and no backup together show that the refused updates neither touched the
  // document nor reached a save.
  EXPECT_EQ(xml.LinesForTests(), NewDocument);
  EXPECT_FALSE(FileExists(ChallengeXmlBackupName));
}

// A document that could not be read stays empty, so nothing can replace the file.
TEST_F(ChallengeXmlTest, AnUnloadedDocumentTakesNoEntry) {
  // Loading has to come before any entry: without it there are no lines, not even the four of a
  // new document, and so no place for the entry to go.
  EXPECT_THROW(xml.AddValidationEntry(), EQuillbarError);
  EXPECT_THROW(xml.AddBenchmarkEntry(), EQuillbarError);
  EXPECT_TRUE(xml.LinesForTests().empty());
  EXPECT_FALSE(FileExists(ChallengeXmlFileName));
}

}  // namespace
