// The statistics of repeated runs against independent calculations on small fixtures:
// exact bootstrap distributions (binomial sums, full enumeration of the resamples),
// hand-made rounds, and draws of one distribution for the regression check.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "results/DelimitedText.h"
#include "results/ResultsComparison.h"
#include "results/RunSpread.h"
#include "results/RunStatistics.h"
#include "results/ScoreReports.h"

namespace {

const std::string Realloc = "ReallocMem benchmark";
const std::string Upsize = "Small upsize benchmark";

std::string Row(const std::string& benchmark, const std::string& mm, int ticks, int peak) {
  return JoinDelimitedText({benchmark, mm, std::to_string(ticks), std::to_string(peak), "t"});
}

void Load(TScoreModel& model, std::vector<std::string> rows) {
  model.ResultLines = std::move(rows);
  model.CalculateScores();
}

double Binomial(int n, int k) { return std::exp(std::lgamma(n + 1) - std::lgamma(k + 1) - std::lgamma(n - k + 1)); }

// P(median of a resample <= the j-th smallest of n distinct values), n odd: at least
// (n + 1) / 2 of the n draws fall among the j smallest.
double MedianCdf(int n, int j) {
  const double p = static_cast<double>(j) / n;
  double sum = 0;
  for (int m = (n + 1) / 2; m <= n; ++m) sum += Binomial(n, m) * std::pow(p, m) * std::pow(1 - p, n - m);
  return sum;
}

TEST(RunStatistics, MedianIntervalIsTheExactBootstrapQuantile) {
  // 11 distinct runs, unevenly spaced.
  constexpr int n = 11;
  std::vector<std::int32_t> runs;
  for (int i = 1; i <= n; ++i) runs.push_back(1000 + i * i * 7);
  std::shuffle(runs.begin(), runs.end(), std::mt19937(3));
  std::vector<std::int32_t> sorted = runs;
  std::sort(sorted.begin(), sorted.end());
  // The order statistics where the exact distribution crosses 2.5 % and 97.5 %.
  int low = 1, high = n;
  while (MedianCdf(n, low) < 0.025) ++low;
  while (MedianCdf(n, high - 1) >= 0.975) --high;
  // Far enough from the crossing that resampling error cannot move the quantile.
  ASSERT_GT(MedianCdf(n, low), 0.035);
  ASSERT_LT(MedianCdf(n, low - 1), 0.015);
  ASSERT_LT(MedianCdf(n, high - 1), 0.965);
  ASSERT_GT(MedianCdf(n, high), 0.985);

  const TInterval interval = MedianInterval(runs);
  EXPECT_DOUBLE_EQ(interval.Estimate, sorted[n / 2]);
  EXPECT_DOUBLE_EQ(interval.Low, sorted[low - 1]);
  EXPECT_DOUBLE_EQ(interval.High, sorted[high - 1]);
  EXPECT_LT(interval.Low, interval.Estimate);
  EXPECT_GT(interval.High, interval.Estimate);
  // A fixed seed: the same runs always give the same interval.
  const TInterval again = MedianInterval(runs);
  EXPECT_EQ(again.Low, interval.Low);
  EXPECT_EQ(again.High, interval.High);
}

TEST(RunStatistics, EqualRunsGiveZeroWidthIntervalsEverywhere) {
  TScoreModel model;
  std::vector<std::string> rows;
  for (int r = 0; r < 5; ++r)
    for (const char* mm : {"A", "B"}) {
      rows.push_back(Row(Realloc, mm, mm[0] == 'A' ? 100 : 150, 1000));
      rows.push_back(Row(Upsize, mm, 40, mm[0] == 'A' ? 300 : 200));
    }
  Load(model, rows);
  for (const TRunSpread& spread : RunSpreads(model)) {
    ASSERT_TRUE(spread.Ticks.HasInterval);
    EXPECT_EQ(spread.Ticks.MedianInterval.Low, spread.Ticks.MedianInterval.High) << spread.Benchmark;
    EXPECT_EQ(spread.Memory.MedianInterval.Low, spread.Memory.MedianInterval.High) << spread.Benchmark;
  }
  const TScoreResampling resampling(model);
  for (std::size_t i = 0; i < 2; ++i)
    for (const TScoreStatistic& s :
         {resampling.Group(0, i).Combined, resampling.Group(0, i).Speed, resampling.Group(0, i).Memory}) {
      EXPECT_DOUBLE_EQ(s.Interval.Low, s.Interval.Estimate);
      EXPECT_DOUBLE_EQ(s.Interval.High, s.Interval.Estimate);
      EXPECT_TRUE(s.FirstShare == 0 || s.FirstShare == 1) << s.FirstShare;
    }
  EXPECT_EQ(resampling.Group(0, 0).Speed.FirstShare, 1) << "A is faster in every resample";
  for (const TPairedRatio& ratio : PairedRatios(model)) {
    EXPECT_EQ(ratio.Rounds, 5);
    EXPECT_EQ(ratio.Ticks.Low, ratio.Ticks.High);
  }
}

// Two managers, four runs each of one benchmark: every one of the 4^4 x 4^4 resamples
// enumerated gives the exact share of resamples where A is the faster, and the exact
// distribution of B's speed score.
TEST(RunStatistics, ScoreIntervalAndRankShareMatchTheFullEnumeration) {
  const std::vector<int> a = {100, 104, 131, 97}, b = {110, 96, 125, 101};
  std::vector<std::string> rows;
  for (std::size_t r = 0; r < a.size(); ++r) {
    rows.push_back(Row(Realloc, "A", a[r], 1000));
    rows.push_back(Row(Realloc, "B", b[r], 1000));
  }
  TScoreModel model;
  Load(model, rows);

  // The mean of 1/ticks of every resample of four runs.
  const auto resampleMeans = [](const std::vector<int>& runs) {
    std::vector<double> means;
    for (int code = 0; code < 256; ++code) {
      double sum = 0;
      for (int d = 0, c = code; d < 4; ++d, c /= 4) sum += 1.0 / runs[c % 4];
      means.push_back(sum / 4);
    }
    return means;
  };
  const std::vector<double> meansA = resampleMeans(a), meansB = resampleMeans(b);
  double aFirst = 0;
  std::vector<double> scoresB;
  for (const double ma : meansA)
    for (const double mb : meansB) {
      aFirst += ma >= mb;
      scoresB.push_back(mb / std::max(ma, mb) * 100);
    }
  aFirst /= static_cast<double>(scoresB.size());
  std::sort(scoresB.begin(), scoresB.end());
  const auto quantile = [&scoresB](double q) { return scoresB[static_cast<std::size_t>(q * (scoresB.size() - 1))]; };

  const TScoreResampling resampling(model);
  const TScoreStatistic& speedA = resampling.Group(0, 0).Speed;
  const TScoreStatistic& speedB = resampling.Group(0, 1).Speed;
  // 1,000 resamples: a share within 0.05 (three standard errors); a 2.5 % quantile
  // between the exact 1 % and 4 % ones.
  EXPECT_NEAR(speedA.FirstShare, aFirst, 0.05);
  EXPECT_NEAR(speedB.FirstShare, 1 - aFirst, 0.05);
  EXPECT_GT(aFirst, 0.2);
  EXPECT_LT(aFirst, 0.8) << "the fixture makes the rank uncertain";
  EXPECT_GE(speedB.Interval.Low, quantile(0.01));
  EXPECT_LE(speedB.Interval.Low, quantile(0.04));
  EXPECT_GE(speedB.Interval.High, quantile(0.96));
  EXPECT_LE(speedB.Interval.High, quantile(0.99));
  EXPECT_DOUBLE_EQ(speedB.Interval.Estimate, model.GroupResults[0].MMScores[1].SpeedScore);
  // The benchmark's own scores come from the same resamples.
  EXPECT_DOUBLE_EQ(resampling.Benchmark(0, 1).Speed.Interval.Low, speedB.Interval.Low);
}

TEST(RunStatistics, ScoresTextShowsIntervalsRankSharesAndTies) {
  TScoreModel model;
  std::vector<std::string> rows;
  // A clearly ahead of B and C; B and C within each other's noise.
  const int a[] = {50, 51, 49, 50, 52}, b[] = {100, 108, 95, 103, 99}, c[] = {101, 97, 106, 100, 104};
  for (int r = 0; r < 5; ++r) {
    rows.push_back(Row(Realloc, "A", a[r], 1000));
    rows.push_back(Row(Realloc, "B", b[r], 1000));
    rows.push_back(Row(Realloc, "C", c[r], 1000));
  }
  Load(model, rows);
  TTextLines lines;
  AddScoresText(model, lines);
  const std::string speedA = lines.at(6), speedB = lines.at(7), speedC = lines.at(8);
  ASSERT_EQ(lines.at(5).rfind("Speed Score", 0), 0u);
  EXPECT_EQ(speedA.rfind("  A           :  100.0  [100.0\u2013100.0]  first in 100 %  (ran 1 of 46, 5 runs each)", 0),
            0u)
      << speedA;
  EXPECT_EQ(speedA.find("tied"), std::string::npos) << speedA;
  EXPECT_NE(speedB.find("first in "), std::string::npos);
  EXPECT_NE(speedB.find("tied with C"), std::string::npos) << speedB;
  EXPECT_NE(speedC.find("tied with B"), std::string::npos) << speedC;
  EXPECT_NE(lines.back().find("1000 resamples"), std::string::npos);
}

TEST(RunStatistics, OneRunPerBenchmarkLeavesTheScoresTextAsItWas) {
  TScoreModel model;
  Load(model, {Row(Realloc, "A", 100, 1000), Row(Realloc, "B", 200, 3000)});
  EXPECT_FALSE(HasRepeatedRuns(model));
  TTextLines lines;
  AddScoresText(model, lines);
  EXPECT_EQ(lines.size(), 11u);
  EXPECT_EQ(lines[1], "  A           :  100.0  (ran 1 of 46)");
  EXPECT_TRUE(RunSpreadTable(model).empty());
}

// ---- Paired ratios ----

TEST(RunStatistics, PairedRatiosComeFromConsecutiveRowsOfOneBenchmark) {
  TScoreModel model;
  // Three rounds of Realloc in changing orders, with a drift that doubles every figure
  // in the last round; between them an Upsize round.
  Load(model, {Row(Realloc, "A", 100, 1000), Row(Realloc, "B", 120, 1500), Row(Realloc, "C", 150, 1000),
               Row(Upsize, "A", 10, 10),     Row(Upsize, "B", 11, 10),     Row(Realloc, "C", 140, 1000),
               Row(Realloc, "A", 100, 1000), Row(Realloc, "B", 110, 1200), Row(Realloc, "B", 240, 3000),
               Row(Realloc, "C", 300, 2000), Row(Realloc, "A", 200, 2000)});
  const std::vector<TPairedRatio> ratios = PairedRatios(model);
  ASSERT_EQ(ratios.size(), 3u) << "Upsize ran one round: no ratio";
  const TPairedRatio& b = ratios[1];
  EXPECT_EQ(b.Benchmark, Realloc);
  EXPECT_EQ(b.MemoryManager, "B");
  EXPECT_EQ(b.Rounds, 3);
  // B over the best of its round: 1.2, 1.1, 1.2 for the ticks; 1.5, 1.2, 1.5 for memory.
  EXPECT_DOUBLE_EQ(b.Ticks.Estimate, 1.2);
  EXPECT_NEAR(b.Ticks.Low, 1.1, 1e-12);
  EXPECT_NEAR(b.Ticks.High, 1.2, 1e-12);
  EXPECT_DOUBLE_EQ(b.Memory.Estimate, 1.5);
  EXPECT_DOUBLE_EQ(ratios[0].Ticks.Estimate, 1.0) << "A is the best of every round";
  EXPECT_DOUBLE_EQ(ratios[2].Ticks.Estimate, 1.5) << "C: 1.5, 1.4, 1.5";

  const std::vector<std::string> table = RunSpreadTable(model);
  const auto ratioLine = std::find_if(table.begin(), table.end(),
                                      [](const std::string& line) { return line.rfind("Paired ratios", 0) == 0; });
  ASSERT_NE(ratioLine, table.end());
  EXPECT_NE(std::find_if(ratioLine, table.end(),
                         [](const std::string& line) {
                           return line.find("1.200 [1.100\u20131.200]") != std::string::npos;
                         }),
            table.end());
  EXPECT_NE(RunSpreadJson(model).find("\"pairedRatio\": {\"rounds\": 3, \"mticks\": {\"median\": 1.2, \"interval\": "
                                      "[1.1, 1.2]}, \"memoryKB\": {\"median\": 1.5, \"interval\": [1.2, 1.5]}}"),
            std::string::npos)
      << RunSpreadJson(model);
}

TEST(RunStatistics, BatchesRunOneAfterTheOtherMakeNoRounds) {
  TScoreModel model;
  std::vector<std::string> rows;
  for (const char* mm : {"A", "B", "C"})
    for (int r = 0; r < 3; ++r) {
      rows.push_back(Row(Realloc, mm, 100 + r, 1000));
      rows.push_back(Row(Upsize, mm, 10 + r, 100));
    }
  Load(model, rows);
  EXPECT_TRUE(PairedRatios(model).empty());
}

// ---- The regression check ----

// Runs of one benchmark drawn from a log-normal distribution around median, with a
// standard deviation of 5 %.
std::vector<std::int32_t> Draws(std::mt19937& generator, double median, int count) {
  std::lognormal_distribution<double> distribution(std::log(median), 0.05);
  std::vector<std::int32_t> runs;
  for (int i = 0; i < count; ++i) runs.push_back(static_cast<std::int32_t>(std::lround(distribution(generator))));
  return runs;
}

TEST(RunStatistics, RegressionCheckOnDrawsOfOneDistributionAndOnAShiftedOne) {
  std::mt19937 generator(29);
  const std::vector<std::string> benchmarks = {Realloc, Upsize, "Block downsize", "Small downsize benchmark"};
  std::vector<std::string> before, same, shifted;
  for (const std::string& benchmark : benchmarks)
    for (const char* mm : {"A", "B"}) {
      const std::vector<std::int32_t> ticks = Draws(generator, 1000, 5), memory = Draws(generator, 5000, 5);
      const std::vector<std::int32_t> ticks2 = Draws(generator, 1000, 5), memory2 = Draws(generator, 5000, 5);
      const std::vector<std::int32_t> slower = Draws(generator, 1200, 5), larger = Draws(generator, 6000, 5);
      for (int r = 0; r < 5; ++r) {
        before.push_back(Row(benchmark, mm, ticks[r], memory[r]));
        same.push_back(Row(benchmark, mm, ticks2[r], memory2[r]));
        shifted.push_back(Row(benchmark, mm, slower[r], larger[r]));
      }
    }
  TScoreModel old, now, worse;
  Load(old, before);
  Load(now, same);
  Load(worse, shifted);
  const std::vector<TPairComparison> unchanged = CompareResults(old, now);
  ASSERT_EQ(unchanged.size(), 8u);
  for (const TPairComparison& pair : unchanged) {
    EXPECT_EQ(pair.Ticks.Verdict, TChangeVerdict::SameWithinNoise) << pair.Benchmark << " " << pair.Ticks.Change;
    EXPECT_EQ(pair.Memory.Verdict, TChangeVerdict::SameWithinNoise) << pair.Benchmark << " " << pair.Memory.Change;
    EXPECT_LE(pair.Ticks.Low, pair.Ticks.Change);
    EXPECT_GE(pair.Ticks.High, pair.Ticks.Change);
  }
  EXPECT_FALSE(AnyRegression(unchanged));
  const std::vector<TPairComparison> regressed = CompareResults(old, worse);
  for (const TPairComparison& pair : regressed) {
    EXPECT_EQ(pair.Ticks.Verdict, TChangeVerdict::Worse) << pair.Benchmark << " " << pair.Ticks.Low;
    EXPECT_EQ(pair.Memory.Verdict, TChangeVerdict::Worse) << pair.Benchmark << " " << pair.Memory.Low;
  }
  EXPECT_TRUE(AnyRegression(regressed));
}

}  // namespace
