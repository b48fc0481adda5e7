// Memory per live byte: the ratios of the medians to the live peak, "n/a" for a small
// live peak, and the live-bytes file that keeps the peaks per benchmark and version.
#include <gtest/gtest.h>

#include <algorithm>

#include "framework/BuildNames.h"
#include "platform/Files.h"
#include "results/DelimitedText.h"
#include "results/LiveBytesFile.h"
#include "results/MemoryPerLiveByte.h"
#include "results/RunSpread.h"
#include "results/ScoreReports.h"
#include "sysinfo/SystemInfoUnit.h"
#include "tests/support/TestSupport.h"

namespace {

// Checks how peak memory is set against the bytes a benchmark had live, and how those live bytes
// are stored. Row makes result lines in KB, while TLiveBytes holds bytes, first the peak and then
// the amount at the end. MemoryPerLiveBytes takes the model's medians and asks a lookup function
// for each benchmark's live bytes. The first test passes a hand-written lookup, and the second
// uses the one made from the live-bytes file, then follows the ratios into the texts and the JSON.
// The last test covers the file alone.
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
    // One byte short of 1 MiB is still too small for a ratio. This differs from the nullopt below:
    // the benchmark keeps its entry, only without figures.
    if (name == "StringThreadTest") return TLiveBytes{(1 << 20) - 1, 0};
    return std::nullopt;  // not counted yet: left out
  };
  const std::vector<TMemoryPerLiveByte> ratios = MemoryPerLiveBytes(model, liveOf);
  ASSERT_EQ(ratios.size(), 2u);
  EXPECT_EQ(ratios[0].Benchmark, "Fragmentation Test");
  EXPECT_EQ(ratios[0].Runs, 3);
  EXPECT_DOUBLE_EQ(*ratios[0].AddressSpace, 1.5);  // median 3072 K over 2048 K
  EXPECT_DOUBLE_EQ(*ratios[0].Resident, 0.5);      // median 1024 K: never touched all of it
  // The entry exists with its ratios unset, so check them before dereferencing.
  EXPECT_FALSE(ratios[1].AddressSpace.has_value());
  const std::vector<std::string> table = MemoryPerLiveByteTable(model, ratios);
  // Two heading lines, then one line for each entry, including the one that shows n/a.
  ASSERT_EQ(table.size(), 4u);
  EXPECT_NE(table[2].find("1.50       0.50"), std::string::npos) << table[2];
  EXPECT_NE(table[3].find("n/a        n/a"), std::string::npos) << table[3];
}

// The same ratios in every view: the Scores tab's text (from the live-bytes file beside
// the results file), --stats --json and the saved report.
TEST(MemoryPerLiveByte, TheScoresTabTheJsonAndTheReportShowTheRatios) {
  TScratchFolder folder;
  const std::string results = folder.File("DEVazez_test.csv");
  // With two runs the median lies between them: 2048 and 4096 give 3072 K, which over a live peak
  // of 2048 K is 1.50. The resident 1024 K gives 0.50.
  ReplaceFileAtomically(results, JoinTextLines({Row("Fragmentation Test", "A", 2048, 1024),
                                                Row("Fragmentation Test", "A", 4096, 1024),
                                                Row("StringThreadTest", "A", 900, 800),
                                                Row("StringThreadTest", "A", 700, 600)}));
  const std::string heading = "Memory per live byte (median peak / peak live bytes; 1.00 is the floor):";
  const auto contains = [](const TTextLines& lines, const std::string& text) {
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(text) != std::string::npos; });
  };
  TScoreModel model;
  // A missing live-bytes file is an ordinary state: the scores still come out, just without this
  // section.
  EXPECT_FALSE(contains(ScoresTextOfFile(model, results), heading));  // nothing counted yet
  const std::string live = LiveBytesFileBeside(results);
  // The name contains the compiler, so builds from different compilers keep separate figures in
  // the same folder.
  EXPECT_EQ(live, folder.File(std::string("LiveBytes_") + CompilerName + ".csv"));
  // The scores text takes no version argument and uses the figures of the running program's
  // version, so they must be stored under ProgramVersion() to appear.
  StoreLiveBytes(live, "Fragmentation Test", ProgramVersion(), {2 << 20, 0});
  StoreLiveBytes(live, "StringThreadTest", ProgramVersion(), {1000, 0});
  StoreLiveBytes(live, "Small upsize benchmark", "0.0.1", {2 << 20, 0});  // another version: not used
  const TTextLines scores = ScoresTextOfFile(model, results);
  ASSERT_TRUE(contains(scores, heading));
  EXPECT_TRUE(contains(scores, "1.50       0.50"));
  EXPECT_TRUE(contains(scores, "n/a        n/a"));

  // This relies on the ScoresTextOfFile call above, which loaded the results file into model.
  // StoredLiveBytesOf turns the file into the lookup function that MemoryPerLiveBytes expects.
  const std::vector<TMemoryPerLiveByte> ratios = MemoryPerLiveBytes(model, StoredLiveBytesOf(live));
  ASSERT_EQ(ratios.size(), 2u);
  const std::string json = RunSpreadJson(model, ratios);
  EXPECT_NE(json.find("\"perLiveByte\": {\"livePeakBytes\": 2097152, \"memory\": 1.5, \"resident\": 0.5}"),
            std::string::npos)
      << json;
  // The live peak is written even when it is too small for ratios. These become null, so the text
  // stays valid JSON and a script can see why they are missing.
  EXPECT_NE(json.find("\"perLiveByte\": {\"livePeakBytes\": 1000, \"memory\": null, \"resident\": null}"),
            std::string::npos)
      << json;
  // Without the ratios argument the key is absent altogether, not null.
  EXPECT_EQ(RunSpreadJson(model).find("perLiveByte"), std::string::npos);

  const TLocalTime now{2027, 1, 4, 10, 0, 0, 0};
  EXPECT_TRUE(contains(ScoreReportText(model, now, StoredLiveBytesOf(live)), heading));
  // The report shows the section only when it is given a lookup; it does not find the file by
  // itself.
  EXPECT_FALSE(contains(ScoreReportText(model, now), heading));
}

TEST(LiveBytesFile, KeepsOneFigurePerBenchmarkForItsVersion) {
  TScratchFolder folder;
  const std::string file = folder.File("LiveBytes_test.csv");
  EXPECT_FALSE(StoredLiveBytes(file, "Fragmentation Test", "1.0.0").has_value());  // no file yet
  StoreLiveBytes(file, "Fragmentation Test", "1.0.0", {72000908, 0});
  StoreLiveBytes(file, "Small upsize benchmark", "1.0.0", {100, 5});
  StoreLiveBytes(file, "Fragmentation Test", "1.1.0", {72000999, 1});  // a new catalogue replaces it
  // Storing 1.1.0 removed the 1.0.0 figure of this benchmark, so asking for the old version finds
  // nothing. The other benchmark keeps its 1.0.0 line.
  EXPECT_FALSE(StoredLiveBytes(file, "Fragmentation Test", "1.0.0").has_value());
  const std::optional<TLiveBytes> newer = StoredLiveBytes(file, "Fragmentation Test", "1.1.0");
  ASSERT_TRUE(newer.has_value());
  EXPECT_EQ(newer->PeakBytes, 72000999);
  EXPECT_EQ(newer->EndBytes, 1);
  EXPECT_EQ(StoredLiveBytes(file, "Small upsize benchmark", "1.0.0")->EndBytes, 5);
  // The replaced figure moves to the end of the file, which is why the benchmark stored first now
  // comes second. Names with blanks are quoted, and lines end in CR LF.
  EXPECT_EQ(ReadWholeFile(file),
            "\"Small upsize benchmark\";1.0.0;100;5\r\n\"Fragmentation Test\";1.1.0;72000999;1\r\n");
  // A damaged line is no figure and stops nothing.
  ReplaceFileAtomically(file, "\"Small upsize benchmark\";1.0.0;lots;5\r\nStringThreadTest;1.0.0;7;0\r\n");
  EXPECT_FALSE(StoredLiveBytes(file, "Small upsize benchmark", "1.0.0").has_value());
  // The line after the damaged one is still read. The file also returns a peak of 7 bytes as it
  // is: the lower limit belongs to the ratios, not to the storage.
  EXPECT_EQ(StoredLiveBytes(file, "StringThreadTest", "1.0.0")->PeakBytes, 7);
}

}  // namespace
