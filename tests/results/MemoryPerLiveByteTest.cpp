// Memory per live byte: the ratios of the medians to the live peak, "n/a" for a small
// live peak, and the live-bytes file that keeps the peaks per benchmark and version.
#include <gtest/gtest.h>

#include "platform/Files.h"
#include "results/DelimitedText.h"
#include "results/LiveBytesFile.h"
#include "results/MemoryPerLiveByte.h"
#include "tests/support/TestSupport.h"

namespace {

std::string Row(const std::string& benchmark, const std::string& mm, int peakKB, int residentKB) {
  return JoinDelimitedText({benchmark, mm, "10", std::to_string(peakKB), "t", std::to_string(residentKB)});
}

TEST(MemoryPerLiveByte, MediansOverTheLivePeakAndNoRatioForASmallOne) {
  TScoreModel model;
  model.ResultLines = {Row("Fragmentation Test", "A", 2048, 1024), Row("Fragmentation Test", "A", 4096, 1024),
                       Row("Fragmentation Test", "A", 3072, 3072), Row("StringThreadTest", "A", 900, 800),
                       Row("Small upsize benchmark", "A", 100, 100)};
  model.CalculateScores();
  const auto liveOf = [](const std::string& name) -> std::optional<TLiveBytes> {
    if (name == "Fragmentation Test") return TLiveBytes{2 << 20, 0};
    if (name == "StringThreadTest") return TLiveBytes{(1 << 20) - 1, 0};
    return std::nullopt;  // not counted yet: left out
  };
  const std::vector<TMemoryPerLiveByte> ratios = MemoryPerLiveBytes(model, liveOf);
  ASSERT_EQ(ratios.size(), 2u);
  EXPECT_EQ(ratios[0].Benchmark, "Fragmentation Test");
  EXPECT_EQ(ratios[0].Runs, 3);
  EXPECT_DOUBLE_EQ(*ratios[0].AddressSpace, 1.5);  // median 3072 K over 2048 K
  EXPECT_DOUBLE_EQ(*ratios[0].Resident, 0.5);      // median 1024 K: never touched all of it
  EXPECT_FALSE(ratios[1].AddressSpace.has_value());
  const std::vector<std::string> table = MemoryPerLiveByteTable(model, ratios);
  ASSERT_EQ(table.size(), 4u);
  EXPECT_NE(table[2].find("1.50       0.50"), std::string::npos) << table[2];
  EXPECT_NE(table[3].find("n/a        n/a"), std::string::npos) << table[3];
}

TEST(LiveBytesFile, KeepsOneFigurePerBenchmarkForItsVersion) {
  TScratchFolder folder;
  const std::string file = folder.File("LiveBytes_test.csv");
  EXPECT_FALSE(StoredLiveBytes(file, "Fragmentation Test", "1.0.0").has_value());  // no file yet
  StoreLiveBytes(file, "Fragmentation Test", "1.0.0", {72000908, 0});
  StoreLiveBytes(file, "Small upsize benchmark", "1.0.0", {100, 5});
  StoreLiveBytes(file, "Fragmentation Test", "1.1.0", {72000999, 1});  // a new catalogue replaces it
  EXPECT_FALSE(StoredLiveBytes(file, "Fragmentation Test", "1.0.0").has_value());
  const std::optional<TLiveBytes> newer = StoredLiveBytes(file, "Fragmentation Test", "1.1.0");
  ASSERT_TRUE(newer.has_value());
  EXPECT_EQ(newer->PeakBytes, 72000999);
  EXPECT_EQ(newer->EndBytes, 1);
  EXPECT_EQ(StoredLiveBytes(file, "Small upsize benchmark", "1.0.0")->EndBytes, 5);
  EXPECT_EQ(ReadWholeFile(file),
            "\"Small upsize benchmark\";1.0.0;100;5\r\n\"Fragmentation Test\";1.1.0;72000999;1\r\n");
  // A damaged line is no figure and stops nothing.
  ReplaceFileAtomically(file, "\"Small upsize benchmark\";1.0.0;lots;5\r\nStringThreadTest;1.0.0;7;0\r\n");
  EXPECT_FALSE(StoredLiveBytes(file, "Small upsize benchmark", "1.0.0").has_value());
  EXPECT_EQ(StoredLiveBytes(file, "StringThreadTest", "1.0.0")->PeakBytes, 7);
}

}  // namespace
