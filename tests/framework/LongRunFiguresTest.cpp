// The long runs' figures from a usage timeline (the resident slope over the second half,
// the final over the median resident set), their report between child and parent, and
// the settings of the long runs.
#include <gtest/gtest.h>

#include <cmath>

#include "framework/BenchmarkChild.h"
#include "framework/LongRunFigures.h"
#include "framework/LongRunSettings.h"
#include "platform/Errors.h"
#include "tests/support/TestSupport.h"

namespace {

// One sample a second for the minutes given, the resident set from residentAt(seconds).
template <class F>
TUsageTimelinePoints Timeline(double minutes, F residentAt) {
  TUsageTimelinePoints points;
  // Both ends are included, so 10 minutes give 601 samples, from 0 ms to 600000 ms.
  for (int s = 0; s <= static_cast<int>(minutes * 60); ++s)
    points.push_back({s * 1000.0, 500000, static_cast<std::int32_t>(residentAt(s))});
  return points;
}

TEST(LongRunFigures, TheSlopeIsTheSecondHalfsInKBPerMinute) {
  struct TCase {
    const char* What;
    TUsageTimelinePoints Points;
    double Slope;
  };
  // The second half starts at the middle of the sampled time. In the third case growth stops at
  // 300 s, exactly the middle of 10 minutes, so none of it enters the slope. In the fourth, the
  // set loses 100 K a second from 60 s on, which is 6000 K a minute.
  const TCase cases[] = {
      {"flat", Timeline(10, [](int) { return 100000; }), 0},
      {"creeping 1000 K a minute", Timeline(10, [](int s) { return 100000 + s * 1000 / 60; }), 1000},
      // Growth of the first half (a heap that fills) does not count.
      {"growing, then flat", Timeline(10, [](int s) { return s < 300 ? 1000 * s : 300000; }), 0},
      {"flat, then giving back", Timeline(2, [](int s) { return s < 60 ? 50000 : 50000 - (s - 60) * 100; }), -6000},
  };
  for (const TCase& c : cases) {
    const std::optional<double> slope = ResidentSlopeKBPerMinute(c.Points);
    ASSERT_TRUE(slope) << c.What;
    // The creeping case divides in whole numbers, so its samples rise by 16 or 17 K a second, not
    // evenly. The tolerance of 20 K a minute absorbs that.
    EXPECT_NEAR(*slope, c.Slope, 20) << c.What;
  }
}

TEST(LongRunFigures, NoSlopeWithoutTwoSamplesApartInTheSecondHalf) {
  EXPECT_FALSE(ResidentSlopeKBPerMinute({}));
  EXPECT_FALSE(ResidentSlopeKBPerMinute({{0, 1, 1}}));
  // Two samples at the same time have no distance to divide by, so they give no slope either.
  EXPECT_FALSE(ResidentSlopeKBPerMinute({{0, 1, 1}, {0, 1, 2}}));
  EXPECT_FALSE(ResidentSlopeKBPerMinute({{0, 1, 1}, {10, 1, 2}}));  // one sample in the second half
  // The middle is 5 ms, so the samples at 6 and 10 ms count and the one at 0 does not: 2 K over 4
  // ms, scaled to the 60000 ms of a minute.
  EXPECT_DOUBLE_EQ(*ResidentSlopeKBPerMinute({{0, 1, 1}, {6, 1, 2}, {10, 1, 4}}), 2.0 / 4 * 60000);
}

TEST(LongRunFigures, TheRatioIsTheLastSampleInTimeOverTheMedian) {
  // Samples of several threads may come out of order: the last in time counts.
  const TUsageTimelinePoints points = {{0, 0, 100}, {30, 0, 300}, {10, 0, 200}, {20, 0, 400}};
  // The sample at 30 ms is last in time, though the one at 20 ms is last in the list. With four
  // samples the median is the mean of the middle two, 200 and 300.
  EXPECT_DOUBLE_EQ(*FinalToMedianResident(points), 300.0 / 250.0);
  EXPECT_DOUBLE_EQ(*FinalToMedianResident({{0, 0, 100}, {1, 0, 150}, {2, 0, 300}}), 2.0);
  EXPECT_FALSE(FinalToMedianResident({}));
  // The median of 0, 10 and 0 is 0, and a ratio over it does not exist.
  EXPECT_FALSE(FinalToMedianResident({{0, 0, 0}, {1, 0, 10}, {2, 0, 0}}));
}

TEST(LongRunFigures, TheLiveBytesAreTheBenchmarksOwnInKB) {
  // The live bytes are given as the end, then the peak. Bytes are cut down to whole KB: 5 * 1024 +
  // 1023 stays 5.
  const TLongRunFigures f = LongRunFiguresOf(Timeline(1, [](int) { return 10; }), {5 * 1024 + 1023, 9 * 1024});
  EXPECT_EQ(f.LiveAtEndKB, 5);
  EXPECT_EQ(f.LivePeakKB, 9);
  // An unknown peak stays unknown and does not turn into 0.
  EXPECT_FALSE(LongRunFiguresOf({}, {0, std::nullopt}).LivePeakKB);
}

TEST(LongRunFigures, TravelAsOneLineWithUnknownFiguresAsDashes) {
  struct TCase {
    TLongRunFigures Figures;
    const char* Line;
  };
  // The slope has one decimal and the ratio three. A slope of -0.04 rounds to zero and must lose
  // its sign, and -75.25, a tie between two decimals, goes to the even digit.
  const TCase cases[] = {
      {{1234.56, 1.0234, 2048, 4096}, "1234.6 1.023 2048 4096"},
      {{-0.04, std::nullopt, 0, std::nullopt}, "0.0 - 0 -"},
      {{-75.25, 0.5, 7, std::nullopt}, "-75.2 0.500 7 -"},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(FormatLongRunFigures(c.Figures), c.Line);
    const std::optional<TLongRunFigures> back = ParseLongRunFigures(c.Line);
    ASSERT_TRUE(back) << c.Line;
    // The texts are compared, not the numbers, because the line has already rounded them: 1234.56
    // comes back as 1234.6.
    EXPECT_EQ(FormatLongRunFigures(*back), c.Line);
  }
  // Exactly four fields are accepted, and the two KB fields must be whole numbers.
  for (const char* bad : {"", "1 2 3", "1 2 3 4 5", "x 1 2 3", "1 1 x 3", "1 1 2 3.5"})
    EXPECT_FALSE(ParseLongRunFigures(bad)) << bad;
}

TEST(LongRunFigures, ReachTheParentWithTheChildsMeasurement) {
  TProcessOutcome child;
  child.ExitCode = 0;
  // The figures have a line of their own before the outcome line. Without it, as in the second
  // output below, the measurement is still read and its LongRun stays empty.
  child.Output = "quillbar-benchmark-samples 0\nquillbar-benchmark-long-run 12.5 1.010 300 -\n"
                 "quillbar-benchmark-outcome measured 7 1 2 3 4 5 6 7 8 KK 9 10 11 12 13 14 15 -\n";
  const TBenchmarkMeasurement m = InterpretBenchmarkChild(child, 1000);
  ASSERT_TRUE(m.LongRun);
  EXPECT_EQ(FormatLongRunFigures(*m.LongRun), "12.5 1.010 300 -");
  child.Output = "quillbar-benchmark-outcome measured 7 1 2 3 4 5 6 7 8 KK 9 10 11 12 13 14 15 -\n";
  EXPECT_FALSE(InterpretBenchmarkChild(child, 1000).LongRun);
}

TEST(LongRunSettings, MinutesAreAPositiveDecimalUpToADay) {
  struct TCase {
    const char* Text;
    std::optional<double> Minutes;
  };
  // The upper bound of 1440 minutes is itself allowed. The whole text must be a plain decimal, so
  // a trailing space, a comma or an exponent is refused.
  const TCase cases[] = {{"10", 10},      {"0.5", 0.5},          {"1440", 1440},      {"0.001", 0.001},
                         {"0", std::nullopt}, {"-1", std::nullopt}, {"1441", std::nullopt}, {"1,5", std::nullopt},
                         {"", std::nullopt},  {"10 ", std::nullopt}, {"1e3", std::nullopt}, {"ten", std::nullopt}};
  for (const TCase& c : cases) EXPECT_EQ(ParseLongRunMinutes(c.Text), c.Minutes) << c.Text;
  EXPECT_EQ(FormatLongRunMinutes(10), "10");
  EXPECT_EQ(FormatLongRunMinutes(0.25), "0.25");
}

TEST(LongRunSettings, TheFrontEndsChoiceComesBeforeTheSettingAndGoesToTheChildren) {
  {
    const TScopedVariable unset(LongRunMinutesVariable, std::nullopt);
    EXPECT_EQ(ConfiguredLongRunMinutes(), DefaultLongRunMinutes);
    EXPECT_FALSE(ChosenLongRunSetting());
  }
  // The inner scope has ended, so its unset variable no longer hides this one.
  const TScopedVariable set(LongRunMinutesVariable, "3");
  EXPECT_EQ(ConfiguredLongRunMinutes(), 3);
  SetLongRunMinutes(0.5);
  EXPECT_EQ(ConfiguredLongRunMinutes(), 0.5);
  EXPECT_EQ(ChosenLongRunSetting(), "QUILLBAR_LONG_RUN_MINUTES=0.5");
  // The choice is state of the process, not of a scope. Left in place, it would outlast this test
  // and override the variable in later ones.
  SetLongRunMinutes(std::nullopt);
  EXPECT_EQ(ConfiguredLongRunMinutes(), 3);
}

TEST(LongRunSettings, TheLargeHeapIsASizeOfAtLeast64M) {
  EXPECT_EQ(ParseLargeHeapSize("4G"), std::uint64_t{4} << 30);
  EXPECT_EQ(ParseLargeHeapSize("64M"), std::uint64_t{64} << 20);
  // 63M is well formed but just under the minimum; the others are not sizes at all, or are zero.
  for (const char* bad : {"63M", "unlimited", "0", "4X", ""}) EXPECT_FALSE(ParseLargeHeapSize(bad)) << bad;
  {
    const TScopedVariable unset(LargeHeapVariable, std::nullopt);
    EXPECT_EQ(ConfiguredLargeHeapBytes(), DefaultLargeHeapBytes);
  }
  const TScopedVariable bad(LargeHeapVariable, "lots");
  try {
    ConfiguredLargeHeapBytes();
    ADD_FAILURE() << "no error";
  } catch (const EQuillbarError& e) {
    EXPECT_STREQ(e.what(), "Invalid size in QUILLBAR_LARGE_HEAP: 'lots' (a size of at least 64M, such as 4G or 512M)");
  }
  // The largest unit that divides the size evenly is used: 1536M is one and a half G and so stays
  // in M, and 12345 stays in bytes.
  EXPECT_EQ(FormatSize(std::uint64_t{4} << 30), "4G");
  EXPECT_EQ(FormatSize(std::uint64_t{1536} << 20), "1536M");
  EXPECT_EQ(FormatSize(12345), "12345");
}

}  // namespace
