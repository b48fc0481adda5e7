// The settle pauses and QUILLBAR_PAUSES: their lengths, the setting's values, and the
// places that take them (the console batch, the validation lists, the reports). The
// pauses are counted through the settle sleep, never timed.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/ConsoleFrontEnd.h"
#include "framework/BenchmarkChild.h"
#include "framework/BenchmarkClassUnit.h"
#include "framework/SettlePauses.h"
#include "platform/Errors.h"
#include "results/ScoreReports.h"
#include "tests/support/TestSupport.h"
#include "validation/MMValidation.h"

namespace {

TEST(SettlePauses, TheSettingNamesOneOfThreeLengths) {
  const struct {
    std::optional<std::string> Setting;
    TPauses Pauses;
    // Short caps a pause at 100 ms and does not scale it, so the 50 ms pause keeps its length.
    // None brings every one of them to 0.
    std::vector<std::uint32_t> Lengths;  // of the pauses of 1000, 2000, 10000 and 50 ms
  } cases[] = {
      {std::nullopt, TPauses::Full, {1000, 2000, 10000, 50}},
      {"full", TPauses::Full, {1000, 2000, 10000, 50}},
      {"short", TPauses::Short, {100, 100, 100, 50}},
      {"none", TPauses::None, {0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    // An empty optional unsets the variable for the scope, so a value in the environment of the
    // test run cannot leak into the unset case.
    const TScopedVariable setting("QUILLBAR_PAUSES", c.Setting);
    ASSERT_EQ(ConfiguredPauses(), c.Pauses) << c.Setting.value_or("unset");
    std::vector<std::uint32_t> lengths;
    for (std::uint32_t full : {1000u, 2000u, 10000u, 50u}) lengths.push_back(SettlePauseMs(full, c.Pauses));
    EXPECT_EQ(lengths, c.Lengths) << c.Setting.value_or("unset");
    EXPECT_EQ(PausesName(c.Pauses), c.Setting.value_or("full"));
  }
}

TEST(SettlePauses, AnUnknownSettingIsAnErrorNamingTheChoices) {
  // The match is exact: a capital letter or a trailing space makes a value unknown.
  for (const char* value : {"", "Full", "fast", "none "}) {
    const TScopedVariable setting("QUILLBAR_PAUSES", std::string(value));
    if (*value == 0) {
      EXPECT_EQ(ConfiguredPauses(), TPauses::Full);  // set but empty reads as unset
      continue;
    }
    try {
      ConfiguredPauses();
      ADD_FAILURE() << value;
    } catch (const EQuillbarError& e) {
      EXPECT_EQ(std::string(e.what()), "Invalid value in QUILLBAR_PAUSES: '" + std::string(value) +
                                           "' (full, short or none)");
    }
  }
}

TEST(SettlePauses, APauseSleepsItsLengthOnceAndNoneSleepsNothing) {
  for (const char* setting : {"full", "short", "none"}) {
    // Takes the place of the real sleep while it lives and puts the setting in force, so the
    // lengths asked for are recorded and the test does not wait for them.
    const TCountedSettlePauses pauses{std::string(setting)};
    SettlePause(1000);
    // A pause of 0 must not reach the sleep at all. The expected list therefore has one entry
    // under full and short, not a second one of 0.
    SettlePause(0);
    const std::vector<std::uint32_t> expected =
        std::string(setting) == "none" ? std::vector<std::uint32_t>{}
                                       : std::vector<std::uint32_t>{std::string(setting) == "full" ? 1000u : 100u};
    EXPECT_EQ(pauses.Slept(), expected) << setting;
  }
}

// The window's pause after a run counts from the child's end: what the run did since
// then comes off it, never more than all of it.
TEST(SettlePauses, WhatIsLeftOfAPauseThatBeganEarlier) {
  // Lengths and results are in milliseconds, the two clock readings in nanoseconds.
  constexpr std::int64_t Ms = 1000000;
  struct TCase {
    std::uint32_t Length;
    std::int64_t Since, Now;
    // Elapsed time counts in whole milliseconds: 30 ms off 1000 leave 970, but one nanosecond
    // short of a millisecond takes nothing off. After 2500 ms the result stops at 0, where an
    // unsigned subtraction would wrap to a huge pause. A start of 0, or one later than now, leaves
    // the full length.
    std::uint32_t Left;
  } const cases[] = {
      {1000, 5000 * Ms, 5030 * Ms, 970},      {1000, 5000 * Ms, 5000 * Ms + Ms - 1, 1000},
      {1000, 5000 * Ms, 6000 * Ms, 0},        {1000, 5000 * Ms, 7500 * Ms, 0},
      {100, 5000 * Ms, 5040 * Ms, 60},        {0, 5000 * Ms, 5040 * Ms, 0},
      {1000, 0, 5040 * Ms, 1000},             {1000, 5000 * Ms, 4990 * Ms, 1000},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(PauseLeftMs(c.Length, c.Since, c.Now), c.Left) << c.Length << " " << c.Since << " " << c.Now;
}

// Three runs of two benchmarks, measured by a stand-in that returns at once.
std::vector<std::uint32_t> BatchPauses(const std::optional<std::string>& setting, std::vector<TRunRecord>& records) {
  const TCountedSettlePauses pauses(setting);
  TCollectingRunHost host;
  // Each run gets the next number as its ticks, so equal ticks in two batches mean that the same
  // runs came in the same order.
  std::uint64_t next = 1;
  const TBenchmarkMeasurer measure = [&next](const TBenchmarkClass&) {
    TBenchmarkMeasurement m;
    m.MTicks = next++;
    return m;
  };
  EXPECT_TRUE(RunConsoleBatch({BenchmarkRegistry[0], BenchmarkRegistry[1]}, 2, host, measure));
  records = host.Records;
  // The list has to be read here, while the counter still exists.
  return pauses.Slept();
}

TEST(SettlePauses, TheConsoleBatchPausesBetweenRunsAsTheSettingSays) {
  std::vector<TRunRecord> fullRows, shortRows, noRows;
  // Two benchmarks run twice each make four runs, and a pause lies only between runs, none after
  // the last: three pauses.
  EXPECT_EQ(BatchPauses(std::nullopt, fullRows), (std::vector<std::uint32_t>{1000, 1000, 1000}));
  EXPECT_EQ(BatchPauses("short", shortRows), (std::vector<std::uint32_t>{100, 100, 100}));
  EXPECT_EQ(BatchPauses("none", noRows), (std::vector<std::uint32_t>{}));
  // The ASSERT on the sizes comes first because the loop below indexes both lists with the same k.
  ASSERT_EQ(fullRows.size(), 4u);
  for (const auto* rows : {&shortRows, &noRows}) {
    ASSERT_EQ(rows->size(), fullRows.size());
    for (std::size_t k = 0; k < rows->size(); ++k) {
      EXPECT_EQ((*rows)[k].BenchmarkName, fullRows[k].BenchmarkName);
      EXPECT_EQ((*rows)[k].Ticks, fullRows[k].Ticks);
    }
  }
}

TEST(SettlePauses, TheIdleSampleSettingDecidesWherePausesAreShortOrOff) {
  // Unset, the sample is taken only with full pauses. An explicit on or off overrides the pauses
  // in both directions.
  const struct {
    std::optional<std::string> Setting;
    bool Full, Short, None;
  } cases[] = {{std::nullopt, true, false, false}, {"on", true, true, true}, {"off", false, false, false}};
  for (const auto& c : cases) {
    const TScopedVariable setting("QUILLBAR_IDLE_SAMPLE", c.Setting);
    EXPECT_EQ(IdleSampleWanted(TPauses::Full), c.Full) << c.Setting.value_or("unset");
    EXPECT_EQ(IdleSampleWanted(TPauses::Short), c.Short) << c.Setting.value_or("unset");
    EXPECT_EQ(IdleSampleWanted(TPauses::None), c.None) << c.Setting.value_or("unset");
  }
  const TScopedVariable bad("QUILLBAR_IDLE_SAMPLE", std::string("yes"));
  try {
    IdleSampleWanted(TPauses::Full);
    ADD_FAILURE() << "no error";
  } catch (const EQuillbarError& e) {
    EXPECT_STREQ(e.what(), "Invalid value in QUILLBAR_IDLE_SAMPLE: 'yes' (on or off)");
  }
}

// The first benchmark's children report an idle sample, the second's none: only the
// pause after the second benchmark's first run is slept.
TEST(SettlePauses, AChildsIdleSecondStandsInForThePauseAfterIt) {
  const TCountedSettlePauses pauses(std::nullopt);
  TCollectingRunHost host;
  // The last field, added per benchmark below, is the resident set after the idle second in KB, or
  // a dash when none was sampled.
  const std::string report =
      "quillbar-benchmark-outcome measured 12 3456 789 0 100 200 300 400 500 KS 640 1500 250 70 1 3 4 ";
  const TBenchmarkMeasurer measure = [&report](const TBenchmarkClass& benchmarkClass) {
    // The registry holds one object per benchmark, so comparing addresses tells which one is being
    // run.
    const bool idle = &benchmarkClass == BenchmarkRegistry[0];
    // The script prints its first argument; the option and the name follow it.
    return MeasureBenchmarkInChild({"/bin/sh", "-c", "echo \"$0\"", report + (idle ? "512" : "-")}, benchmarkClass,
                                   60000, idle);
  };
  EXPECT_TRUE(RunConsoleBatch({BenchmarkRegistry[0], BenchmarkRegistry[1]}, 2, host, measure));
  // The runs go first, first, second, second. The pauses after runs one and two are covered by the
  // idle second of their children, the one after run three is slept, and nothing follows run four.
  EXPECT_EQ(pauses.Slept(), (std::vector<std::uint32_t>{1000}));
  ASSERT_EQ(host.Records.size(), 4u);
  EXPECT_TRUE(host.Records[0].Cost.IdleSampled);
  EXPECT_EQ(host.Records[1].Cost.ResidentAfterIdleKB, 512);
  EXPECT_FALSE(host.Records[2].Cost.IdleSampled);
  // The last child belonged to the second benchmark and reported a dash.
  EXPECT_FALSE(IdleSecondStandsInForPause());  // the flag follows the last child
}

TEST(SettlePauses, TheValidationListsPauseThroughTheSetting) {
  TMMValidation validation;
  for (const char* setting : {"full", "short", "none"}) {
    const TCountedSettlePauses pauses{std::string(setting)};
    // The validation's own pause must end in the same settle sleep as the batch's: 10000 ms is
    // slept whole under full, cut to 100 under short and skipped under none.
    validation.Pause(10000);
    const std::string s = setting;
    EXPECT_EQ(pauses.Slept(), s == "none" ? std::vector<std::uint32_t>{}
                                          : std::vector<std::uint32_t>{s == "full" ? 10000u : 100u})
        << setting;
  }
}

TEST(SettlePauses, TheSummaryAndTheReportNameShortenedPauses) {
  const TRegionalSettings& settings = UserRegionalSettings();
  const TLocalTime time{2026, 3, 5, 9, 7, 3, 0};
  TScoreModel model(settings);
  // The scores are calculated once, before any setting is made. The pauses line thus depends on
  // the setting in force when a text is built, not on the model.
  model.CalculateScores();
  for (const char* setting : {"full", "short", "none"}) {
    const TScopedVariable pauses("QUILLBAR_PAUSES", std::string(setting));
    const TTextLines summary = SummaryFileText({}, TMemoryMeasure::AddressSpace, settings, time);
    const TTextLines report = ScoreReportText(model, time);
    const std::string s = setting;
    for (const TTextLines* lines : {&summary, &report}) {
      // Stops before the fixed indexes below can run past a shorter text.
      ASSERT_GE(lines->size(), 3u);
      EXPECT_EQ((*lines)[1], "Memory measure: address space");
      // Full pauses are the normal case and are not mentioned: the third line is then the blank
      // one after the heading. Otherwise the pauses line takes that place, so a reader can tell
      // the figures came from shortened pauses.
      EXPECT_EQ((*lines)[2], s == "full" ? "" : "Pauses: " + s) << setting;
    }
  }
}

}  // namespace
