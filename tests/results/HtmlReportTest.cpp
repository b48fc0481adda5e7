// The comparison page of the real executable, from fixture files in a scratch folder,
// read back by real parsers (tests/results/html_page_check.py: html.parser for the page,
// an XML parser for each chart), and its figures set beside --scores and --stats.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <regex>

#include "framework/BuildNames.h"
#include "platform/Files.h"
#include "results/CheckOutcomes.h"
#include "results/DelimitedText.h"
#include "results/HtmlReport.h"
#include "results/MachineEnvironment.h"
#include "results/ManagerComparison.h"
#include "sysinfo/SystemInfoUnit.h"
#include "tests/results/HtmlReportFixture.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/CommaDecimalLocale.h"
#include "tests/support/TestSupport.h"

using nlohmann::json;

namespace {

const std::string Checker = std::string(QB_SOURCE_DIR) + "/tests/results/html_page_check.py";
// A page's parsed contents, or its faults.
struct TCheckedPage {
  TChildResult Child;
  // Stays a null value when the checker prints nothing to its standard output.
  json Found;
};

// Runs the checker script on a page and tells it which section ids and benchmark names must be
// there. Both lists may be empty, when a test only wants the parsed tables. The exit code has to
// be checked before Found is read, since a failed check may leave nothing in it.
TCheckedPage CheckPage(const std::string& page, const std::vector<std::string>& sections,
                       const std::vector<std::string>& benchmarks) {
  std::vector<std::string> argv = {PythonOnPath(), Checker, page, "--sections"};
  argv.insert(argv.end(), sections.begin(), sections.end());
  argv.push_back("--benchmarks");
  argv.insert(argv.end(), benchmarks.begin(), benchmarks.end());
  TCheckedPage checked{RunChild(argv), {}};
  // Parsing an empty text would throw and hide the checker's own message in Stderr.
  if (!checked.Child.Stdout.empty()) checked.Found = json::parse(checked.Child.Stdout);
  return checked;
}

// "  name : 88.8  [84.3–93.3]  first in 0 %  (ran ...": the score, its interval and
// rank share of each manager, per block of the scores text (Total, Speed, Memory).
std::map<std::string, std::map<std::string, std::string>> ScoresOfText(const std::string& text) {
  // Reads line by line and remembers the last heading seen, so that a manager's line is filed
  // under the block it stands in. Manager lines before the first heading are ignored.
  std::map<std::string, std::map<std::string, std::string>> blocks;
  std::string block;
  const std::regex heading("^Average (Total|Speed|Memory) Performance.*");
  // The four groups are manager, score, interval and rank share. Score and interval are matched as
  // runs of non-blanks, so a decimal comma passes as well as a point.
  const std::regex line(R"(^  (\S+)\s*:\s+(\S+)\s+(\[\S+\])\s+(first in \d+ %).*)");
  for (const std::string& l : SplitTextLines(text)) {
    std::smatch m;
    if (std::regex_match(l, m, heading)) block = m[1];
    else if (!block.empty() && std::regex_match(l, m, line))
      blocks[block][m[1]] = m[2].str() + " " + m[3].str() + " " + m[4].str();
  }
  return blocks;
}

// Each test works in a scratch folder of its own with a copy of the program, so files from one
// test cannot reach another. folder has to be declared first, as the two members below are
// initialised from it.
class HtmlReportTest : public testing::Test {
 protected:
  TScratchFolder folder;
  std::string program = folder.CopyExecutable(BinPath("quillbar-vu-glibc"));
  std::string resultsFile = folder.File(std::string("DEVazez_") + CompilerName + ".csv");

  // Puts the program's path in front of the arguments. Entries of env have the form NAME=value and
  // concern this child only.
  TChildResult Run(std::vector<std::string> args, const std::vector<std::string>& env = {}) {
    args.insert(args.begin(), program);
    return RunChild(args, env);
  }

  // Cuts the program's name off the first line of --version and returns the rest.
  std::string ProgramVersionOfCopy() {
    const TChildResult version = Run({"--version"});
    return SplitTextLines(version.Stdout).at(0).substr(std::string("Quillbar V&U ").size());
  }

  // Stamps the fixture with the version of the very program that will read it, so no test has to
  // name a version that changes with each release.
  void WriteFixture(const std::string& file, const std::string& processor, const std::vector<int>& slowdown = {1, 1, 1}) {
    WriteHtmlReportFixture(file, processor, ProgramVersionOfCopy(), slowdown);
  }
};

TEST_F(HtmlReportTest, ThePageHoldsEverySectionChartAndBenchmarkAndReferencesNothingOutside) {
  // The processor's name holds <, > and &, which have to come out as entities in the page below.
  WriteFixture(resultsFile, "Test processor <one> & only");
  const std::string page = folder.File("compare.html"), notes = folder.File("notes.txt"),
                    table = folder.File("table.txt");
  // The notes also hold angle brackets and a line break: the brackets must be escaped, while the
  // break and the indent must survive.
  ReplaceFileAtomically(notes, "quillbar-vu-tbbmalloc: the batch ran to its end; without a result:\n  <Block downsize>\n");
  ReplaceFileAtomically(table, "glibc-2.36         extra    differs: also failed Validate7 (Validate7)\n");
  const TChildResult made = Run({"--html-report", page, "--notes", notes, "--validation-table", table});
  ASSERT_EQ(made.ExitCode, 0) << made.Stderr;
  EXPECT_EQ(made.Stdout, "Comparison page written to " + page + "\n");
  // Both memory measures repeat the scores, category, box plot and timeline charts, so the least
  // number of charts is 2 * (1 + 2 + 1) + 3 + 1 = 12.
  const TCheckedPage checked = CheckPage(page, HtmlReportSections, FixtureBenchmarks());
  ASSERT_EQ(checked.Child.ExitCode, 0) << checked.Child.Stderr;
  // Scores, a chart per category (two), three box plots and the timeline under each
  // measure, and the latency ladder.
  EXPECT_GE(checked.Found["charts"].get<int>(), 2 * (1 + 2 + 1) + 3 + 1);
  const std::string html = ReadWholeFile(page);
  // The machine's texts are escaped, and each section says what it shows.
  EXPECT_NE(html.find("Test processor &lt;one&gt; &amp; only"), std::string::npos);
  EXPECT_NE(html.find("/usr/lib/libmimalloc.so.2"), std::string::npos);
  EXPECT_NE(html.find("failed: ExtraValidation3"), std::string::npos);
  EXPECT_NE(html.find("free(): double free"), std::string::npos);
  EXPECT_NE(html.find("glibc-2.36: stopped 1 of 1"), std::string::npos);
  EXPECT_NE(html.find("without a result:\n  &lt;Block downsize&gt;\n"), std::string::npos);
  EXPECT_NE(html.find("differs: also failed Validate7 (Validate7)"), std::string::npos);
  EXPECT_NE(html.find("Address-space budget of every benchmark&#39;s process: 8 GiB."), std::string::npos);
  // These three searches must find nothing: the fixture supplies a timeline, a latency run and
  // live bytes, so the page has no reason to speak of their absence.
  EXPECT_EQ(html.find("No usage timeline"), std::string::npos);
  EXPECT_EQ(html.find("No latency run"), std::string::npos);
  EXPECT_EQ(html.find("counted live bytes"), std::string::npos);
}

TEST_F(HtmlReportTest, EveryScoreIsTheOneThatScoresPrintsUnderBothMeasuresAndInTheUsersLocale) {
  WriteFixture(resultsFile, "P");
  const TCommaDecimalLocale comma;
  // Without a comma locale the second round below could prove nothing, so the test stops here and
  // gives the reason.
  ASSERT_TRUE(comma.InForce()) << comma.Error();
  const std::string page = folder.File("compare.html");
  // The order matters, as the position in this array plus one is the column in the page's table;
  // column 0 holds the manager.
  const char* const kinds[] = {"Speed", "Memory", "Total"};  // the page's columns: speed, memory, combined
  for (const std::string locale : {"C", "de_DE.UTF-8"}) {
    const std::vector<std::string> env = {"LC_ALL=" + locale};
    // The page is made with one measure chosen, yet its tables for both measures are compared
    // below.
    const TChildResult made = Run({"--html-report", page, "--memory", "resident"}, env);
    ASSERT_EQ(made.ExitCode, 0) << locale << ": " << made.Stderr;
    const TCheckedPage checked = CheckPage(page, {}, {});
    ASSERT_EQ(checked.Child.ExitCode, 0) << checked.Child.Stderr;
    for (const char* measure : {"address-space", "resident"}) {
      // The text output gets the same locale as the page, so the two have to agree down to the
      // decimal sign.
      const TChildResult scores = Run({"--scores", "--memory", measure}, env);
      ASSERT_EQ(scores.ExitCode, 0) << scores.Stderr;
      const auto expected = ScoresOfText(scores.Stdout);
      const json& rows = checked.Found["tables"]["scores"][measure];
      // Row 0 is the heading, so three managers give four rows, and the loop starts at 1.
      ASSERT_EQ(rows.size(), 1 + FixtureManagers.size()) << measure;
      for (std::size_t r = 1; r < rows.size(); ++r) {
        const std::string manager = rows[r][0];
        // A manager that the text output does not list makes at() throw, which fails the test too.
        for (int kind = 0; kind < 3; ++kind)
          EXPECT_EQ(rows[r][1 + kind].get<std::string>(), expected.at(kinds[kind]).at(manager))
              << locale << " " << measure << " " << manager << " " << kinds[kind];
      }
    }
    // A decimal comma where the locale has one.
    const std::string cell = checked.Found["tables"]["scores"]["address-space"][1][1];
    // Takes the text before the first blank, "88.8" of "88.8 [84.3–93.3] first in 0 %", so that
    // only the score's own decimal sign is looked at.
    const std::string score = cell.substr(0, cell.find(' '));
    // Checks both directions: a comma must be there under de_DE.UTF-8 and must not be there under
    // C.
    EXPECT_EQ(score.find(',') != std::string::npos, locale != "C") << locale << ": " << cell;
  }
}

TEST_F(HtmlReportTest, TheComparisonAndTheRunsAreTheWindowsModelAndWhatStatsPrints) {
  WriteFixture(resultsFile, "P");
  const std::string page = folder.File("compare.html");
  ASSERT_EQ(Run({"--html-report", page}).ExitCode, 0);
  const TCheckedPage checked = CheckPage(page, {}, {});
  ASSERT_EQ(checked.Child.ExitCode, 0) << checked.Child.Stderr;
  TScoreModel model;
  // The test loads the same results file in its own process, so the expected cells come from the
  // comparison code itself and not from figures copied into the test.
  model.LoadResultsFile(resultsFile);
  const TComparisonTable table = BuildComparisonTable(model);
  std::map<std::string, std::vector<std::string>> shown;
  // Keeps the rows with a name and two cells per manager, 1 + 2 * 3 = 7 cells. Rows of another
  // width carry no such figures and are left out.
  for (const json& row : checked.Found["tables"]["comparison"]["address-space"])
    if (row.size() == 1 + 2 * FixtureManagers.size()) shown[row[0]] = row.get<std::vector<std::string>>();
  for (const TComparisonRow& row : table.Rows) {
    ASSERT_EQ(shown.count(row.Name), 1u) << row.Name;
    for (std::size_t mm = 0; mm < FixtureManagers.size(); ++mm) {
      // Each manager has a time cell followed by a memory cell: manager 1 has its time in cell 3
      // and its memory in cell 4.
      EXPECT_EQ(shown[row.Name][1 + 2 * mm], FormatRelative(row.Time[mm])) << row.Name;
      EXPECT_EQ(shown[row.Name][2 + 2 * mm], FormatRelative(row.Memory[mm])) << row.Name;
    }
  }
  // Each box's figures are the run table's of --stats: runs, min, median, max.
  const TChildResult stats = Run({"--stats"});
  ASSERT_EQ(stats.ExitCode, 0) << stats.Stderr;
  const std::string html = ReadWholeFile(page);
  int boxes = 0;
  // The benchmark's name holds single blanks, so it ends at the first gap of two or more. Then
  // come the manager and four whole numbers: runs, minimum, median and maximum.
  const std::regex line(R"(^(.+?)\s{2,}(\S+)\s+(\d+)\s+(\d+)\s+(\d+)\s+(\d+)\s.*)");
  for (const std::string& l : SplitTextLines(stats.Stdout)) {
    std::smatch m;
    if (!std::regex_match(l, m, line) || m[2] == "Memory") continue;
    // Rebuilds the title of the box from the columns. With three runs it starts as "glibc-2.36
    // (3): 3 runs", the number of runs standing in it twice.
    const std::string summary = m[2].str() + " (" + m[3].str() + "): " + m[3].str() +
                                " runs, MTicks min/median/max = " + m[4].str() + "/" + m[5].str() + "/" + m[6].str();
    EXPECT_NE(html.find("<title>" + summary + "</title>"), std::string::npos) << summary;
    ++boxes;
  }
  // Expects 3 * 3 = 9 boxes. Without this count the test would pass when the pattern matches no
  // line at all.
  EXPECT_EQ(boxes, static_cast<int>(FixtureRowsPerRun * FixtureManagers.size()));
}

// The checker itself: each fault the page must not have makes it fail.
TEST_F(HtmlReportTest, TheCheckerFindsEachFault) {
  WriteFixture(resultsFile, "P");
  const std::string page = folder.File("compare.html");
  ASSERT_EQ(Run({"--html-report", page}).ExitCode, 0);
  const std::string good = ReadWholeFile(page);
  // From is replaced by To, and Fault is a part of the message the checker must then give.
  const struct {
    const char* From;
    const char* To;
    const char* Fault;
  } faults[] = {
      {"</main>", "<img src=\"logo.png\" alt=\"\"></main>", "has src="},
      {"</main>", "<a href=\"https://example.org/\">more</a></main>", "refers to"},
      {"</main>", "<div style=\"background: url (x.png)\"></div></main>", "holds url("},
      {"</style>", "@import 'more.css';</style>", "imports another file"},
      {"</title></rect>", "</title></rectangle>", "not well-formed XML"},
      {"id=\"latency\"", "id=\"lat\"", "no section 'latency'"},
      {"id=\"runs\"", "id=\"scores\"", "id 'scores' is not unique"},
      {"<th scope=\"row\" data-value=\"Small upsize benchmark\">Small upsize benchmark</th>",
       "<th scope=\"row\" data-value=\"x\">Another</th>", "'Small upsize benchmark' is not in the comparison table"},
  };
  // The untouched page has to pass first; otherwise a failure below would not show that the change
  // caused it.
  ASSERT_EQ(CheckPage(page, HtmlReportSections, FixtureBenchmarks()).Child.ExitCode, 0);
  for (const auto& fault : faults) {
    // Every occurrence: each memory measure has its own tables and charts.
    ASSERT_NE(good.find(fault.From), std::string::npos) << fault.From;
    std::string bad;
    // The condition also stores the next match in at. After the last match it is still true, since
    // from never passes the end of the text, so the loop always ends at the break, once the
    // remaining text is copied.
    for (std::size_t from = 0, at; (at = good.find(fault.From, from)) != std::string::npos || from <= good.size();) {
      if (at == std::string::npos) {
        bad += good.substr(from);
        break;
      }
      bad += good.substr(from, at - from) + fault.To;
      // Moves on in the good text and not in the changed one. Several replacements contain the
      // text they replace, such as </main>, and would otherwise be found again without end.
      from = at + std::string(fault.From).size();
    }
    // Each round overwrites the page with a version built from the good text, so it holds one kind
    // of fault only.
    ReplaceFileAtomically(page, bad);
    const TCheckedPage checked = CheckPage(page, HtmlReportSections, FixtureBenchmarks());
    EXPECT_EQ(checked.Child.ExitCode, 1) << fault.Fault;
    EXPECT_NE(checked.Child.Stderr.find(fault.Fault), std::string::npos) << checked.Child.Stderr;
  }
}

TEST_F(HtmlReportTest, TwoMachinesShowBothScoresAndTheRankTable) {
  // The second machine needs a folder of its own: the live bytes file is named after the compiler
  // and not after the results file, so two fixtures in one folder would overwrite each other's.
  TScratchFolder other;
  const std::string first = folder.File("first.csv"), second = other.File("second.csv");
  WriteFixture(first, "First machine");
  // On the second machine mimalloc is the slowest everywhere.
  WriteFixture(second, "Second machine", {1, 1, 50});
  const std::string page = folder.File("two.html");
  const TChildResult made = Run({"--html-report", page, "--results", first, second});
  ASSERT_EQ(made.ExitCode, 0) << made.Stderr;
  // The rank table stands once in the page, while each of the other sections appears per machine,
  // its id starting with "m1-" or "m2-".
  std::vector<std::string> sections = {HtmlRanksSection};
  for (const char* machine : {"m1-", "m2-"})
    for (const std::string& section : HtmlReportSections) sections.push_back(machine + section);
  const TCheckedPage checked = CheckPage(page, sections, FixtureBenchmarks());
  ASSERT_EQ(checked.Child.ExitCode, 0) << checked.Child.Stderr;
  const std::string html = ReadWholeFile(page);
  EXPECT_NE(html.find("First machine"), std::string::npos);
  EXPECT_NE(html.find("Second machine"), std::string::npos);
  // Both machines' scores tables, and a rank per manager and machine.
  EXPECT_EQ(checked.Found["tables"]["scores"]["address-space"].size(), 2 * (1 + FixtureManagers.size()));
  // Rows are keyed by their first cell, the heading row included, which gives 1 + 3 = 4 entries.
  // Two rows with the same name would fall together and fail the count.
  std::map<std::string, std::vector<std::string>> ranks;
  for (const json& row : checked.Found["tables"]["ranks"]["address-space"])
    ranks[row[0]] = row.get<std::vector<std::string>>();
  ASSERT_EQ(ranks.size(), 1 + FixtureManagers.size());
  EXPECT_EQ(ranks["Memory manager"], (std::vector<std::string>{"Memory manager", "Machine 1", "Machine 2",
                                                               "Same rank everywhere"}));
  // mimalloc's combined rank falls from the first machine to the second.
  const std::vector<std::string>& mimalloc = ranks.at("mimalloc-2.0.9");
  // A larger number is a worse rank. With the factor of 50, mimalloc's base ticks in the
  // multi-threaded benchmark become 350 * 50 = 17500 against 400 and 500, although it is the
  // fastest there on the first machine.
  EXPECT_LT(std::stoi(mimalloc[1]), std::stoi(mimalloc[2])) << mimalloc[1] << " " << mimalloc[2];
  EXPECT_EQ(mimalloc[3], "no");
}

TEST_F(HtmlReportTest, ValidationsRunBeforeAnyBenchmarkGiveAPageOfTheirOwn) {
  // Storing an outcome needs only the path of the results file; the file itself does not have to
  // exist.
  KeepValidationOutcome(resultsFile, "glibc-2.36", "normal", "Validate24;");
  ASSERT_FALSE(FileExists(resultsFile));
  const std::string page = folder.File("checks.html");
  const TChildResult made = Run({"--html-report", page});
  ASSERT_EQ(made.ExitCode, 0) << made.Stderr;
  const std::string html = ReadWholeFile(page);
  EXPECT_NE(html.find("failed: Validate24"), std::string::npos);
  EXPECT_NE(html.find("holds no row yet"), std::string::npos);
  EXPECT_FALSE(FileExists(resultsFile)) << "the page makes no results file";
}

TEST_F(HtmlReportTest, AFileWithoutRowsGivesEverySectionAndBadInputIsRefused) {
  // Here the results file exists but is empty, while in the test above there is none.
  ReplaceFileAtomically(resultsFile, "");
  const std::string page = folder.File("empty.html");
  ASSERT_EQ(Run({"--html-report", page}).ExitCode, 0);
  // Every section is still required, but no benchmark, as there is no row to take one from.
  const TCheckedPage checked = CheckPage(page, HtmlReportSections, {});
  // No chart at all: the checker says so, and nothing else.
  EXPECT_EQ(checked.Child.Stderr, "the page holds no chart\n");
  EXPECT_NE(ReadWholeFile(page).find("holds no row yet"), std::string::npos);

  // The exit code tells two cases apart: 2 for arguments that are wrong in themselves, 1 for
  // well-formed arguments naming a file that is not there.
  const struct {
    std::vector<std::string> Args;
    int ExitCode;
    const char* Message;
  } refused[] = {
      {{"--html-report"}, 2, "--html-report takes FILE.html"},
      {{"--html-report", page, "--memory", "heap"}, 2, "--memory takes address-space or resident"},
      {{"--html-report", page, "--results"}, 2, "--results needs at least one results file"},
      {{"--html-report", page, "--notes"}, 2, "--notes needs a file"},
      {{"--html-report", page, "--validation-table", folder.File("missing.txt")}, 1, "missing.txt"},
      {{"--html-report", page, "--results", folder.File("missing.csv")}, 1, "No results file "},
      {{"--html-report", page, "other.html"}, 2, "--html-report takes FILE.html"},
  };
  // Taken before the first refused command and compared after the last, so one comparison covers
  // them all.
  const std::string before = ReadWholeFile(page);
  for (const auto& r : refused) {
    const TChildResult run = Run(r.Args);
    EXPECT_EQ(run.ExitCode, r.ExitCode) << r.Message;
    EXPECT_NE(run.Stderr.find(r.Message), std::string::npos) << run.Stderr;
  }
  EXPECT_EQ(ReadWholeFile(page), before) << "a refused command leaves the page as it was";
}

TEST_F(HtmlReportTest, ARunLeavesTheMachinesEnvironmentReportBesideTheResults) {
  // Runs a real benchmark, because the report is written as part of a run; no fixture is used in
  // this test.
  const TChildResult run = Run({"--run", "--no-summary", "Small upsize benchmark"});
  ASSERT_EQ(run.ExitCode, 0) << run.Stderr;
  const std::optional<TMachineEnvironment> environment = LoadMachineEnvironment(resultsFile);
  ASSERT_TRUE(environment);
  // The clock rate is measured anew by each process.
  const std::regex rate("[0-9.]+ MHz");
  // Both texts lose their figure before "MHz", so two measurements that differ slightly still
  // compare equal while the rest of the name has to match.
  EXPECT_EQ(std::regex_replace(environment->Processor, rate, "MHz"),
            std::regex_replace(ProcessorDescription(), rate, "MHz"));
  EXPECT_EQ(environment->OS, OSDescription());
  EXPECT_EQ(environment->Compiler, CompilerName);
  ASSERT_EQ(environment->Managers.size(), 1u);
  EXPECT_EQ(environment->Managers[0].Name, ResultMMName);
  EXPECT_TRUE(FileExists(environment->Managers[0].Library)) << environment->Managers[0].Library;

  // A report that says it all already stays as it is; another manager joins it.
  const std::string before =
      std::regex_replace(ReadWholeFile(EnvironmentFile(resultsFile)), std::regex("\"updated\": \"[^\"]*\""),
                         "\"updated\": \"20000101 00:00:00\"");
  // The report now carries a time in the year 2000. If the next run wrote the file again, even
  // with the same contents, its new time would show.
  ReplaceFileAtomically(EnvironmentFile(resultsFile), before);
  ASSERT_EQ(Run({"--run", "--no-summary", "Small upsize benchmark"}).ExitCode, 0);
  EXPECT_EQ(ReadWholeFile(EnvironmentFile(resultsFile)), before);
  // Calls the function directly, since a second manager would otherwise need a second executable.
  // The new entry has to come after the first one and leave it in place.
  KeepMachineEnvironment(resultsFile, {"other-1.0", "/opt/other/libother.so"});
  const std::optional<TMachineEnvironment> joined = LoadMachineEnvironment(resultsFile);
  ASSERT_TRUE(joined);
  ASSERT_EQ(joined->Managers.size(), 2u);
  EXPECT_EQ(joined->Managers[0].Name, ResultMMName);
  EXPECT_EQ(joined->Managers[1].Library, "/opt/other/libother.so");
}

}  // namespace
