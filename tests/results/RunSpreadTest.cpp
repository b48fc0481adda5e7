// The spread of repeated runs and the regression check between two results files:
// the order statistics, the table, the JSON, the report columns and the verdicts.
#include <gtest/gtest.h>

#include "platform/Errors.h"
#include "platform/Files.h"
#include "results/DelimitedText.h"
#include "results/ResultsComparison.h"
#include "results/RunSpread.h"
#include "results/ScoreReports.h"
#include "tests/support/TestSupport.h"

namespace {

// Checks what repeated runs say about their own reliability, then whether a second results file is
// worse than a first one. SpreadOf reduces the figures of one pair to order statistics, RunSpreads
// applies that to the pairs in a model, and the table, JSON, report and scores text present the
// result. The regression check compares runs before and after a change and reports one only if the
// whole range of possible changes passes the threshold. Load keeps the order the models need:
// lines first, then CalculateScores.
const std::string Realloc = "ReallocMem benchmark";
const std::string Upsize = "Small upsize benchmark";

// The row stops before the resident column, so it takes no part when the model measures resident
// memory.
std::string Row(const std::string& benchmark, const std::string& mm, int ticks, int peak) {
  return JoinDelimitedText({benchmark, mm, std::to_string(ticks), std::to_string(peak), "t"});
}

// Realloc: A three times (ticks 10, 12, 11; memory 100, 130, 110), B once; Upsize: A
// twice within 5 % (ticks 100, 104; memory 1000 both).
std::vector<std::string> HandMadeRows() {
  // The rows of the pairs are interleaved and A's runs are not sorted, so grouping and ordering
  // are tested too.
  return {Row(Realloc, "A", 10, 100),  Row(Realloc, "B", 50, 500),   Row(Realloc, "A", 12, 130),
          Row(Upsize, "A", 100, 1000), Row(Realloc, "A", 11, 110), Row(Upsize, "A", 104, 1000)};
}

// Replaces the lines and scores them again, so one model can serve several cases in a test. A
// memory measure must be set before this call.
void Load(TScoreModel& model, std::vector<std::string> rows) {
  model.ResultLines = std::move(rows);
  model.CalculateScores();
}

void ExpectFigure(const TFigureSpread& f, double min, double median, double max, double spread,
                  const std::string& what) {
  EXPECT_DOUBLE_EQ(f.Min, min) << what;
  EXPECT_DOUBLE_EQ(f.Median, median) << what;
  EXPECT_DOUBLE_EQ(f.Max, max) << what;
  // The spread is the maximum over the minimum, less 1. That division rounds, so this figure alone
  // has a tolerance.
  EXPECT_NEAR(f.Spread, spread, 1e-12) << what;
}

TEST(RunSpread, OrderStatisticsOfOneToFourRuns) {
  ExpectFigure(SpreadOf({7}), 7, 7, 7, 0, "one run");
  ExpectFigure(SpreadOf({20, 10}), 10, 15, 20, 1, "two runs: the median between them");
  const TFigureSpread four = SpreadOf({40, 10, 30, 20});
  ExpectFigure(four, 10, 25, 40, 3, "four runs");
  // Quartiles are interpolated between neighbours: for four sorted values the lower one lies at
  // position 0.25 * 3 = 0.75, which is 10 + 0.75 * 10 = 17.5.
  EXPECT_DOUBLE_EQ(four.LowerQuartile, 17.5);
  EXPECT_DOUBLE_EQ(four.UpperQuartile, 32.5);
  EXPECT_DOUBLE_EQ(SpreadOf({0, 5}).Spread, 0) << "no ratio from a zero minimum";
}

TEST(RunSpread, EveryPairWithTwoRunsOrMoreAndItsFigures) {
  TScoreModel model;
  Load(model, HandMadeRows());
  const std::vector<TRunSpread> spreads = RunSpreads(model);
  ASSERT_EQ(spreads.size(), 2u) << "B's single Realloc run has no spread";
  EXPECT_EQ(spreads[0].Benchmark, Realloc);
  EXPECT_EQ(spreads[0].MemoryManager, "A");
  EXPECT_EQ(spreads[0].Runs, 3);
  ExpectFigure(spreads[0].Ticks, 10, 11, 12, 0.2, "Realloc ticks");
  ExpectFigure(spreads[0].Memory, 100, 110, 130, 0.3, "Realloc memory");
  EXPECT_EQ(spreads[1].Benchmark, Upsize);
  EXPECT_EQ(spreads[1].Runs, 2);
  ExpectFigure(spreads[1].Ticks, 100, 102, 104, 0.04, "Upsize ticks");
  // 104 / 100 - 1 is 0.04, under the 5 % limit, while Realloc's 12 / 10 - 1 is 0.2 and counts as
  // noisy.
  EXPECT_FALSE(spreads[1].Ticks.Noisy());
  EXPECT_TRUE(spreads[0].Ticks.Noisy());
  // The second argument is the smallest number of runs. With 1, B's single Realloc run is listed
  // as well.
  EXPECT_EQ(RunSpreads(model, 1).size(), 3u);
}

TEST(RunSpread, TheMemoryFigureIsTheScoredMeasure) {
  TScoreModel model;
  model.MemoryMeasure = TMemoryMeasure::Resident;
  // The last row has no resident column. It is left out whole, so Runs is 2 even though its ticks
  // could be read.
  Load(model, {JoinDelimitedText({Realloc, "A", "10", "100", "t", "7"}),
               JoinDelimitedText({Realloc, "A", "12", "130", "t", "9"}), Row(Realloc, "A", 11, 110)});
  const std::vector<TRunSpread> spreads = RunSpreads(model);
  ASSERT_EQ(spreads.size(), 1u);
  EXPECT_EQ(spreads[0].Runs, 2) << "a row without a resident figure takes no part";
  ExpectFigure(spreads[0].Memory, 7, 8, 9, 9.0 / 7 - 1, "resident");
}

TEST(RunSpread, TableMarksOnlyTheNoisyFigures) {
  TScoreModel model;
  Load(model, HandMadeRows());
  const std::vector<std::string> table = RunSpreadTable(model);
  ASSERT_EQ(table.size(), 6u);  // title, heading, two pairs, the two notes
  EXPECT_NE(table[2].find(Realloc), std::string::npos);
  // Three runs are too few for a narrower interval, so it reaches from the lowest run to the
  // highest.
  EXPECT_NE(table[2].find("[10\u201312]"), std::string::npos) << "three runs: the median's interval " << table[2];
  // Upsize has two runs, and below three the interval is omitted.
  EXPECT_EQ(table[3].find('['), std::string::npos) << "two runs: no interval " << table[3];
  EXPECT_NE(table[2].find("20.0 % *"), std::string::npos) << table[2];
  EXPECT_NE(table[2].find("30.0 % *"), std::string::npos) << table[2];
  EXPECT_NE(table[3].find("4.0 %"), std::string::npos) << table[3];
  EXPECT_EQ(table[3].find('*'), std::string::npos) << table[3];
  EXPECT_NE(table[4].find("spread above 5 %"), std::string::npos);
  EXPECT_NE(table[5].find("from 3 runs on"), std::string::npos);

  Load(model, {Row(Realloc, "A", 10, 100), Row(Realloc, "B", 20, 100)});
  EXPECT_TRUE(RunSpreadTable(model).empty()) << "no pair run twice";
}

// A run with a figure of 0 (nothing measured) gives no ratio: "n/a", not "0.0 %".
TEST(RunSpread, AZeroMinimumHasNoSpread) {
  TScoreModel model;
  // SpreadOf returns 0 for a zero minimum, the same number as for identical runs. The views
  // therefore have to recognise this case themselves, as "0.0 %" would pass for perfectly steady
  // runs.
  Load(model, {Row(Realloc, "A", 0, 0), Row(Realloc, "A", 129, 0)});
  const std::vector<std::string> table = RunSpreadTable(model);
  ASSERT_GE(table.size(), 3u);
  EXPECT_NE(table[2].find("n/a"), std::string::npos) << table[2];
  EXPECT_EQ(table[2].find("0.0 %"), std::string::npos) << table[2];
  EXPECT_NE(RunSpreadJson(model).find("\"max\": 129, \"spread\": null"), std::string::npos) << RunSpreadJson(model);
}

TEST(RunSpread, JsonHoldsEveryFigureAndStaysValidForAnyName) {
  TScoreModel model;
  // The benchmark name ends in a backslash, which must be escaped. In the manager name the byte FF
  // is not valid UTF-8 and becomes the replacement character, while the valid pair C3 A9 goes
  // through unchanged.
  Load(model, {Row("Q\\", "A\xff\xc3\xa9", 10, 100), Row("Q\\", "A\xff\xc3\xa9", 20, 100)});
  EXPECT_EQ(RunSpreadJson(model),
            "[\n  {\"benchmark\": \"Q\\\\\", \"memoryManager\": \"A\\ufffd\xc3\xa9\", \"runs\": 2, "
            "\"mticks\": {\"min\": 10, \"q1\": 12.5, \"median\": 15, \"q3\": 17.5, \"max\": 20, \"spread\": 1, "
            "\"noisy\": true}, \"memoryKB\": {\"min\": 100, \"q1\": 100, \"median\": 100, \"q3\": 100, \"max\": 100, "
            "\"spread\": 0, \"noisy\": false}}\n]\n");
  Load(model, {});
  // No pairs still give a complete document, so a script can parse the output in either case.
  EXPECT_EQ(RunSpreadJson(model), "[]\n");
}

TEST(RunSpread, ReportAndScoresTextShowTheSpreadOnlyForRepeatedRuns) {
  TScoreModel model;
  Load(model, HandMadeRows());
  const TTextLines report = ScoreReportText(model, TLocalTime{2026, 1, 2, 3, 4, 5, 6});
  const auto lineOf = [&report](const std::string& start) {
    for (std::size_t i = 0; i + 1 < report.size(); ++i)
      if (report[i].rfind("Benchmark: " + start, 0) == 0) return std::make_pair(report[i + 1], report[i + 2]);
    return std::make_pair(std::string(), std::string());
  };
  // The two lines after the heading belong to A and B. A has three runs and shows the spread,
  // while B's single run must add nothing.
  const auto [a, b] = lineOf(Realloc);
  EXPECT_NE(a.find(", Runs = 3, MTicks min/median/max = 10/11/12 (spread 20.0 % *), "
                   "Mem min/median/max = 100/110/130 (spread 30.0 % *)"),
            std::string::npos)
      << a;
  EXPECT_EQ(b.find("Runs ="), std::string::npos) << b;

  TScratchFolder folder;
  const std::string file = folder.File("results.csv");
  ReplaceFileAtomically(file, JoinTextLines(HandMadeRows()));
  TScoreModel fromFile;
  const TTextLines text = ScoresTextOfFile(fromFile, file);
  // 13 lines of scores, one blank line, and the 6 lines of the table checked above.
  ASSERT_EQ(text.size(), 13u + 1u + 6u) << "the scores with their intervals and a legend, then the spreads";
  EXPECT_EQ(text[13], "");
  EXPECT_EQ(text[14].rfind("Spread of repeated runs", 0), 0u);
  ReplaceFileAtomically(file, JoinTextLines({Row(Realloc, "A", 10, 100), Row(Realloc, "B", 20, 100)}));
  // The same model is used again after the file was rewritten, so the call must replace the old
  // lines. Rows left from the first load would bring the spread section back.
  EXPECT_EQ(ScoresTextOfFile(fromFile, file).size(), 11u) << "one row per pair: the scores text alone";
}

// ---- The regression check ----

struct TFigureCase {
  const char* Name;
  // The figures of the single runs, not medians. The lowest and highest on each side set the
  // limits of the change.
  std::vector<std::int32_t> Before, After;
  // A fraction, not a percentage: 0.05 stands for 5 %.
  double Threshold;
  TChangeVerdict Verdict;
};

// GoogleTest finds this function by its name and argument type and uses it to show the parameter.
// A failure then prints the case's description instead of raw bytes.
void PrintTo(const TFigureCase& c, std::ostream* os) { *os << c.Name; }

class FigureVerdict : public testing::TestWithParam<TFigureCase> {};

TEST_P(FigureVerdict, JudgedOnTheWholeIntervalOfTheChange) {
  const TFigureCase& c = GetParam();
  EXPECT_EQ(CompareFigure(c.Before, c.After, c.Threshold).Verdict, c.Verdict);
}

// The change runs from lowest after over highest before to highest after over lowest before. For
// 100, 105 against 120 that is 120 / 105 to 120 / 100, or +14.3 to +20 %, all above 5 %, so worse.
// For 100, 110 against 108 it is -1.8 to +8 %, which reaches below the threshold and counts as
// noise. A zero before allows no ratio, so any rise from it is worse. Test names are built from
// the index because the descriptions contain blanks and signs that GoogleTest does not accept in
// names.
INSTANTIATE_TEST_SUITE_P(
    Cases, FigureVerdict,
    testing::Values(TFigureCase{"14 to 20 % slower", {100, 105}, {120, 120}, 0.05, TChangeVerdict::Worse},
                    TFigureCase{"-2 to 8 % slower", {100, 110}, {108, 108}, 0.05,
                                TChangeVerdict::SameWithinNoise},
                    TFigureCase{"6 % slower, single runs, 5 % threshold", {100}, {106}, 0.05, TChangeVerdict::Worse},
                    TFigureCase{"6 % slower under a 10 % threshold", {100}, {106}, 0.10, TChangeVerdict::SameWithinNoise},
                    TFigureCase{"4 to 30 % slower: the new file's runs count too", {100}, {104, 130}, 0.05,
                                TChangeVerdict::SameWithinNoise},
                    TFigureCase{"20 % faster", {100}, {80}, 0.05, TChangeVerdict::Better},
                    TFigureCase{"from zero to zero", {0}, {0}, 0.05, TChangeVerdict::SameWithinNoise},
                    TFigureCase{"from zero to something", {0}, {3}, 0.05, TChangeVerdict::Worse}),
    [](const testing::TestParamInfo<TFigureCase>& info) { return "Case" + std::to_string(info.index); });

TEST(ResultsComparison, PairsPresentInBothFilesWithTheirText) {
  TScoreModel before, after;
  Load(before, {Row(Realloc, "A", 100, 1000), Row(Realloc, "A", 105, 1000), Row(Upsize, "A", 50, 10),
                Row(Realloc, "gone", 1, 1)});
  // The manager is "a" here and "A" in the first file, and both files have one pair the other
  // lacks.
  Load(after, {Row(Realloc, "a", 120, 1000), Row(Upsize, "A", 50, 30), Row(Realloc, "new", 1, 1)});
  const std::vector<TPairComparison> pairs = CompareResults(before, after);
  ASSERT_EQ(pairs.size(), 2u) << "names match in either case; pairs in one file only are left out";
  EXPECT_EQ(pairs[0].Ticks.Verdict, TChangeVerdict::Worse);
  EXPECT_EQ(pairs[0].Memory.Verdict, TChangeVerdict::SameWithinNoise);
  EXPECT_EQ(pairs[1].Memory.Verdict, TChangeVerdict::Worse);
  // One worse figure in one pair is enough; Upsize's unchanged ticks do not offset its memory
  // growing from 10 to 30.
  EXPECT_TRUE(AnyRegression(pairs));
  const std::vector<std::string> text = ComparisonText(pairs, UserRegionalSettings());
  // The headline change compares medians, 120 / 102.5 or +17.1 %, while the verdict rests on the
  // interval behind it. The name is printed as the second file spells it.
  EXPECT_EQ(text[0], Realloc +
                         " / a: MTicks 102.5 -> 120 (+17.1 %, interval +14.3 to +20.0 %) slower; Mem 1000 -> 1000 "
                         "(+0.0 %, interval +0.0 to +0.0 %) same within noise");

  Load(after, {Row(Upsize, "other", 1, 1)});
  // Files without a common pair raise an error. An empty list would look like a check that found
  // no regression.
  EXPECT_THROW(CompareResults(before, after), EQuillbarError);
}

}  // namespace
