// The verdict on a user's program from hand-made rows: order, ratios, peaks per live
// byte, the interval from three runs on, and the JSON a script reads.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "results/DelimitedText.h"
#include "results/ProgramVerdict.h"

namespace {

// Checks how the result rows of one replayed program become a ranking of memory managers, and how
// well such a ranking agrees with real runs. ProgramVerdict picks the rows of this name from two
// models, one for each memory measure, and its result goes on to the text and the JSON. The last
// test covers the rank correlation and the pairing of replayed with real figures, without any
// result rows.
const std::string Program = "Usage Replay: app.py";

std::string Row(const std::string& mm, int ticks, int peak, int resident) {
  return JoinDelimitedText({Program, mm, std::to_string(ticks), std::to_string(peak), "t", std::to_string(resident)});
}

TEST(ProgramVerdict, FastestFirstWithRatiosAndMemoryPerLiveByte) {
  // The slower manager comes first and the runs are mixed, so the order of the verdict can't come
  // from the rows. The median ticks are 200 for slow and 100 for fast.
  const std::vector<std::string> rows = {Row("slow", 200, 4000, 3000), Row("fast", 100, 2000, 1000),
                                         Row("slow", 220, 4000, 3000), Row("fast", 110, 2000, 1000),
                                         Row("slow", 180, 4000, 3000), Row("fast", 90, 2000, 1000),
                                         JoinDelimitedText({"Other benchmark", "other", "1", "1", "t"})};
  TScoreModel addressSpace, resident;
  // A model scores one memory measure, so the verdict needs two models over the same rows. The
  // measure is set before CalculateScores runs.
  resident.MemoryMeasure = TMemoryMeasure::Resident;
  for (TScoreModel* model : {&addressSpace, &resident}) {
    model->ResultLines = rows;
    model->CalculateScores();
  }
  // The live peak is in bytes and equals 1000 KB, which makes slow's ratios 4000 / 1000 and 3000 /
  // 1000.
  const std::vector<TProgramVerdictRow> verdict = ProgramVerdict(addressSpace, resident, Program, 1024 * 1000);
  ASSERT_EQ(verdict.size(), 2u) << "only the managers that replayed the program";
  EXPECT_EQ(verdict[0].MemoryManager, "fast");
  EXPECT_EQ(verdict[0].Runs, 3);
  EXPECT_DOUBLE_EQ(verdict[0].Ticks.Estimate, 100);
  EXPECT_DOUBLE_EQ(verdict[0].Ticks.Low, 90) << "three runs: the median's interval";
  EXPECT_DOUBLE_EQ(verdict[0].Ticks.High, 110);
  EXPECT_DOUBLE_EQ(verdict[1].RelativeToBest, 2);
  EXPECT_DOUBLE_EQ(verdict[1].PeakAddressSpaceKB, 4000);
  EXPECT_DOUBLE_EQ(verdict[1].PeakResidentKB, 3000);
  EXPECT_DOUBLE_EQ(verdict[1].AddressSpacePerLiveByte, 4.0);
  EXPECT_DOUBLE_EQ(verdict[1].ResidentPerLiveByte, 3.0);

  const std::vector<std::string> text = ProgramVerdictText(verdict, UserRegionalSettings());
  ASSERT_EQ(text.size(), 3u);
  // The rfind from position 0 tests the start of the line, so the column widths count as well. The
  // sign between the limits is an en dash.
  EXPECT_EQ(text[1].rfind("fast              3     100 [90\u2013110]", 0), 0u) << text[1];
  EXPECT_NE(text[2].find("2.00"), std::string::npos) << text[2];
  EXPECT_NE(text[2].find("4.00 / 3.00"), std::string::npos) << text[2];

  // Parsing the text first shows that it is valid JSON, whatever its spacing or key order.
  const nlohmann::json json = nlohmann::json::parse(ProgramVerdictJson(Program, verdict, 1024 * 1000, {}));
  EXPECT_EQ(json["benchmark"], Program);
  EXPECT_EQ(json["managers"][0]["memoryManager"], "fast");
  EXPECT_EQ(json["managers"][0]["mticksInterval"], nlohmann::json({90.0, 110.0}));
  EXPECT_EQ(json["managers"][1]["relativeToBest"], 2.0);
  EXPECT_EQ(json["managers"][1]["peakResidentKB"], 3000.0);

  // An unknown program gives an empty verdict, not an error.
  EXPECT_TRUE(ProgramVerdict(addressSpace, resident, "Usage Replay: never", 1).empty());
}

TEST(ProgramVerdict, KendallsTauOfTwoOrders) {
  // Tau is the concordant pairs minus the discordant ones, over all pairs. Here all 6 pairs agree,
  // and in the next line all 6 disagree.
  EXPECT_DOUBLE_EQ(KendallTau({1, 2, 3, 4}, {10, 20, 30, 40}), 1);
  EXPECT_DOUBLE_EQ(KendallTau({1, 2, 3, 4}, {40, 30, 20, 10}), -1);
  // One adjacent swap among five: 9 concordant pairs, 1 discordant, of 10.
  EXPECT_DOUBLE_EQ(KendallTau({241, 256, 270, 365, 503}, {0.72, 0.80, 0.77, 0.87, 0.91}), 0.8);
  // A single value forms no pair, so the result is 0 instead of a division by zero.
  EXPECT_DOUBLE_EQ(KendallTau({1}, {1}), 0);

  std::vector<TProgramVerdictRow> replay(3);
  std::vector<TRealRunRow> real(3);
  const char* names[] = {"a", "b", "c"};
  for (int i = 0; i < 3; ++i) {
    // The real rows are filled from the back, so the two lists run in opposite orders. Pairing by
    // index would turn both signs round: time would give -1 and memory 1.
    replay[i].MemoryManager = real[2 - i].MemoryManager = names[i];
    replay[i].Ticks.Estimate = 10.0 + i;
    replay[i].PeakResidentKB = 100.0 - i;
    real[2 - i].UserSeconds = 1.0 + i;
    real[2 - i].MaxResidentKB = 50.0 + i;
  }
  const TReplayPrediction prediction = ReplayPrediction(real, replay);
  EXPECT_EQ(prediction.Managers, 3u) << "paired by name, whatever the order of the rows";
  EXPECT_DOUBLE_EQ(prediction.TimeTau, 1);
  EXPECT_DOUBLE_EQ(prediction.MemoryTau, -1);
}

}  // namespace
