// The rows of a user's program ("Usage Replay: NAME") in every output of a small results
// file beside a default benchmark's: the comparison page (its table and charts), the
// window's comparison tab, --results, --stats, --scores and the graphs window's groups,
// each showing the program like any other benchmark and outside the default scores.
#include <gtest/gtest.h>

#include <QBarCategoryAxis>
#include <QComboBox>
#include <algorithm>
#include <nlohmann/json.hpp>

#include "framework/BuildNames.h"
#include "platform/Files.h"
#include "results/DelimitedText.h"
#include "results/ManagerComparison.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestSupport.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/ComparisonPage.h"
#include "ui/GraphsForm.h"

using nlohmann::json;

namespace {

const std::string Program = "Usage Replay: app";
const std::string Realloc = "ReallocMem benchmark";
const std::string Managers[] = {"glibc-2.36", "jemalloc-5.3.0"};

std::string Row(const std::string& benchmark, const std::string& mm, int ticks, int peak, int run) {
  return JoinDelimitedText({benchmark, mm, std::to_string(ticks), std::to_string(peak),
                            "20270102 03:04:0" + std::to_string(run) + ".000", std::to_string(peak / 2)});
}

// Three runs of each manager in each benchmark; glibc is the faster in the program,
// jemalloc in the default benchmark.
std::vector<std::string> FixtureRows(bool withProgram) {
  std::vector<std::string> rows;
  for (int run = 0; run < 3; ++run)
    for (int mm = 0; mm < 2; ++mm) {
      rows.push_back(Row(Realloc, Managers[mm], (mm == 0 ? 300 : 100) + run, 5000 + mm * 1000, run));
      if (withProgram) rows.push_back(Row(Program, Managers[mm], (mm == 0 ? 40 : 90) + run, 9000 - mm * 2000, run));
    }
  return rows;
}

std::string PythonOnPath() {
  const std::string folders = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "";
  for (std::size_t start = 0; start <= folders.size();) {
    const std::size_t end = std::min(folders.find(':', start), folders.size());
    const std::string python = folders.substr(start, end - start) + "/python3";
    if (end > start && FileExists(python)) return python;
    start = end + 1;
  }
  return "/usr/bin/python3";
}

class ProgramRowsTest : public testing::Test {
 protected:
  ProgramRowsTest() { EnsureTestApplication(); }

  TChildResult Run(std::vector<std::string> args) {
    args.insert(args.begin(), program);
    return RunChild(args);
  }
  // The page of the results file as the page checker reads it.
  json Page(const std::string& name) {
    const std::string page = folder.File(name);
    const TChildResult made = Run({"--html-report", page});
    EXPECT_EQ(made.ExitCode, 0) << made.Stderr;
    html = ReadWholeFile(page);
    const TChildResult checked = RunChild({PythonOnPath(), std::string(QB_SOURCE_DIR) + "/tests/results/html_page_check.py",
                                           page, "--benchmarks", Realloc});
    EXPECT_EQ(checked.ExitCode, 0) << checked.Stderr;
    return json::parse(checked.Stdout);
  }

  TScratchFolder folder;
  std::string program = folder.CopyExecutable(BinPath("quillbar-vu-glibc"));
  std::string resultsFile = folder.File(std::string("DEVazez_") + CompilerName + ".csv");
  std::string html;
};

// The group headings of a comparison table as the page shows it, and the group each
// benchmark sits in.
std::map<std::string, std::string> GroupOfEachRow(const json& rows, std::vector<std::string>& groups) {
  std::map<std::string, std::string> group;
  std::string current;
  for (const json& row : rows) {
    if (row.size() == 1) groups.push_back(current = row[0]);
    else if (row[0] != "Benchmark") group[row[0]] = current;
  }
  return group;
}

// The scores table's cells without their intervals (the resampling draws from every row,
// the program's too).
json Scores(const json& rows) {
  json scores = json::array();
  for (const json& row : rows) {
    json cells = json::array();
    for (const json& cell : row) cells.push_back(cell.get<std::string>().substr(0, cell.get<std::string>().find(" [")));
    scores.push_back(cells);
  }
  return scores;
}

TEST_F(ProgramRowsTest, EveryOutputShowsTheProgramLikeAnyBenchmarkOutsideTheDefaultScores) {
  // The default scores of the file without the program, to set beside those with it.
  ReplaceFileAtomically(resultsFile, JoinTextLines(FixtureRows(false)));
  const json without = Page("without.html");
  TScoreModel withoutModel;
  withoutModel.LoadResultsFile(resultsFile);
  const TComparisonTable withoutTable = BuildComparisonTable(withoutModel);

  ReplaceFileAtomically(resultsFile, JoinTextLines(FixtureRows(true)));
  const json page = Page("with.html");
  const std::string category = CategoryNames[BenchmarkRegistry[TScoreModel::FindRegisteredBenchmark(Realloc)]->GetCategory()];

  // The page: its comparison puts the program in a group of its own, after the
  // categories, under both measures; the default scores do not move.
  for (const char* measure : {"address-space", "resident"}) {
    std::vector<std::string> groups;
    const std::map<std::string, std::string> group = GroupOfEachRow(page["tables"]["comparison"][measure], groups);
    EXPECT_EQ(groups, (std::vector<std::string>{"Scores", category, "Your programs"})) << measure;
    EXPECT_EQ(group.count(Program) ? group.at(Program) : "", "Your programs") << measure;
    EXPECT_EQ(Scores(page["tables"]["scores"][measure]), Scores(without["tables"]["scores"][measure])) << measure;
  }
  int programRows = 0;
  for (const json& row : page["tables"]["comparison"]["address-space"]) {
    if (row[0] != Program) continue;
    ++programRows;
    EXPECT_EQ(row, (json{Program, "1.00", "1.29", "2.22", "1.00"}));
  }
  EXPECT_EQ(programRows, 1);
  // Its charts: a bar chart of the group, and a box plot of the program's runs.
  EXPECT_NE(html.find("<h3>Your programs</h3>"), std::string::npos);
  EXPECT_NE(html.find("Your programs: combined score of each benchmark (address space)"), std::string::npos);
  EXPECT_NE(html.find(Program + ": MTicks of each run"), std::string::npos);
  EXPECT_EQ(page["charts"].get<int>(), without["charts"].get<int>() + 2 + 1);

  // The window's comparison model and tab: the program's row in "Your programs", the
  // score rows those of the file without it.
  TScoreModel model;
  model.LoadResultsFile(resultsFile);
  const TComparisonTable table = BuildComparisonTable(model);
  const auto row = std::find_if(table.Rows.begin(), table.Rows.end(), [](const TComparisonRow& r) { return r.Name == Program; });
  ASSERT_NE(row, table.Rows.end());
  EXPECT_EQ(row->Group, "Your programs");
  EXPECT_EQ(&*row, &table.Rows.back()) << "after every category";
  for (std::size_t r = 0; r < 2; ++r)
    for (std::size_t mm = 0; mm < 2; ++mm)
      EXPECT_EQ(FormatRelative(table.Rows[r].Time[mm]), FormatRelative(withoutTable.Rows[r].Time[mm])) << r << mm;
  TComparisonPage tab;
  tab.Show(table);
  const int index = tab.cbGroup->findText(QStringLiteral("Your programs"));
  ASSERT_GE(index, 0);
  tab.cbGroup->setCurrentIndex(index);
  emit tab.cbGroup->activated(index);
  const QStringList shown = tab.ShownText().split(u'\n');
  ASSERT_EQ(shown.size(), 1 + 2 + 1) << tab.ShownText().toStdString();  // header, score rows, the program
  EXPECT_TRUE(shown.back().startsWith(QString::fromStdString(Program + "\tYour programs\t"))) << shown.back().toStdString();

  // The console: --results and --stats list it as any benchmark, --scores in its group.
  const TChildResult results = Run({"--results"}), stats = Run({"--stats"}), scores = Run({"--scores"});
  for (const TChildResult* run : {&results, &stats, &scores}) ASSERT_EQ(run->ExitCode, 0) << run->Stderr;
  int listed = 0, spreads = 0;
  for (const std::string& line : SplitTextLines(results.Stdout)) listed += line.starts_with(Program + "\t");
  for (const std::string& line : SplitTextLines(stats.Stdout))
    for (const std::string& mm : Managers) spreads += line.starts_with(Program) && line.find(" " + mm + " ") != std::string::npos;
  EXPECT_EQ(listed, 6) << results.Stdout;
  EXPECT_EQ(spreads, 2) << stats.Stdout;
  EXPECT_NE(scores.Stdout.find("Your programs (outside the scores above):"), std::string::npos) << scores.Stdout;

  // The graphs window offers the group, and its detail is the program alone.
  TfGraphs graphs;
  graphs.ScoreModel.LoadResultsFile(resultsFile);
  ASSERT_EQ(graphs.cbBenchmarks->itemText(graphs.cbBenchmarks->count() - 1), QStringLiteral("Your programs"));
  graphs.cbBenchmarks->setCurrentIndex(graphs.cbBenchmarks->count() - 1);
  graphs.cbResultType->setCurrentIndex(graphs.cbResultType->findText(QStringLiteral("Detail")));
  graphs.cbResults->setCurrentIndex(graphs.cbResults->findText(QStringLiteral("Combined Score")));
  graphs.BuildChart();
  EXPECT_EQ(graphs.LabelAxis->categories().join(u'|').toStdString(), Program);
}

}  // namespace
