// The three scores carry one name in every output a person reads: the scores text, the
// saved report, the interval lines, the graphs window, the comparison table and the
// HTML page, all made from the same small results file.
#include <gtest/gtest.h>

#include <QBarCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QLabel>
#include <fstream>
#include <regex>
#include <set>

#include "results/DelimitedText.h"
#include "results/HtmlReport.h"
#include "results/ManagerComparison.h"
#include "results/RunStatistics.h"
#include "results/ScoreReports.h"
#include "tests/support/TestSupport.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/ChartCaptions.h"
#include "ui/ScoreChart.h"
#include "ui/GraphsForm.h"

namespace {

const std::set<std::string> Names = {"Speed Score", "Memory Score", "Combined Score"};
// What the outputs once said instead, some of which carry no "Score" to find.
const char* const OldNames[] = {"Average Total Performance", "Average Speed Performance", "Average Memory Performance",
                                "Memory Usage Score", "Combined Weighted Score", "Speed and memory score",
                                "Combined score", "Total:"};

// Every "<Capitalised words> Score" of the text: "Speed, Memory & Combined Score"
// gives "Combined Score".
std::set<std::string> ScoreNamesIn(const std::string& text) {
  static const std::regex name(R"([A-Z][a-z]+(?: [A-Z][a-z]+)* Score\b)");
  std::set<std::string> found;
  for (std::sregex_iterator i(text.begin(), text.end(), name), end; i != end; ++i) found.insert(i->str());
  return found;
}

std::string Joined(const TTextLines& lines) { return JoinTextLines(lines); }

std::string Joined(const QStringList& items) { return items.join(QLatin1Char('\n')).toStdString(); }

}  // namespace

TEST(ScoreNames, EveryOutputNamesTheThreeScoresAlike) {
  EnsureTestApplication();
  TScratchFolder folder;
  const std::string file = folder.File("DEVazez_test.csv");
  // Repeated runs of two benchmarks, so that the intervals are shown too.
  TTextLines rows;
  for (int r = 0; r < 3; ++r)
    for (const char* benchmark : {"ReallocMem benchmark", "Small upsize benchmark"})
      for (const char* mm : {"A", "B"})
        rows.push_back(JoinDelimitedText({benchmark, mm, std::to_string(mm[0] == 'A' ? 100 + r : 200 + r * 3),
                                          std::to_string(mm[0] == 'A' ? 3000 : 1000 + r), "20260102 03:04:05.006"}));
  std::ofstream(file, std::ios::binary) << JoinTextLines(rows);

  TfGraphs graphs;
  TScoreModel& model = graphs.ScoreModel;
  const TTextLines scoresText = ScoresTextOfFile(model, file);
  ASSERT_FALSE(scoresText.empty());
  const TScoreResampling resampling(model);

  QStringList window;
  for (int i = 0; i < graphs.cbResults->count(); ++i) {
    window << graphs.cbResults->itemText(i);
    graphs.cbResults->setCurrentIndex(i);
    graphs.BuildChart();
    window << ChartTitle(*graphs.ScoreChart) << graphs.LabelAxis->categories();
  }
  window << graphs.lScoreIntervals->text();

  TTextLines comparison;
  for (const TComparisonRow& row : BuildComparisonTable(model).Rows)
    if (row.Summary) comparison.push_back(row.Name);

  THtmlReportInput page;
  page.ResultsFiles = {file};
  const std::string html = HtmlReportPage(page, model.Settings(), LocalNow());

  const struct {
    const char* Output;
    std::string Text;
  } outputs[] = {
      {"--scores, the summary file and the Scores tab", Joined(scoresText)},
      {"--report and Save", Joined(ScoreReportText(model, LocalNow()))},
      {"the graphs window", Joined(window)},
      {"the comparison table", Joined(comparison)},
      {"the HTML page", html},
  };
  for (const auto& output : outputs) {
    EXPECT_EQ(ScoreNamesIn(output.Text), Names) << output.Output;
    for (const char* old : OldNames) EXPECT_EQ(output.Text.find(old), std::string::npos) << output.Output << ": " << old;
  }

  // The interval lines name each score by its first word.
  std::set<std::string> kinds;
  for (const std::string& line : GroupIntervalText(model, resampling, 0)) kinds.insert(line.substr(0, line.find(':')));
  std::set<std::string> shortNames;
  for (const std::string& name : Names) shortNames.insert(name.substr(0, name.find(' ')));
  EXPECT_EQ(kinds, shortNames);
}
