// The long runs' figures in rows: how a record writes them, how old lines read as
// before, their medians for --stats, and the live peak the rows give the memory per
// live byte.
#include <gtest/gtest.h>

#include "platform/Files.h"
#include "results/BenchmarkResults.h"
#include "results/DelimitedText.h"
#include "results/LongRuns.h"
#include "results/MemoryPerLiveByte.h"
#include "tests/support/TestSupport.h"

namespace {

// Checks the long-run figures from both ends: as fields written from a record into a results file,
// and as text rows reduced to medians and live peaks. Record supplies the writing tests with known
// machine costs, so those costs fill the columns ahead of the long-run figures. Row builds
// finished lines for the score model instead. The model tests fill ResultLines and then call
// CalculateScores before they ask for a result, and they do so again when the lines change.
TRunRecord Record(std::optional<TLongRunFigures> longRun) {
  TRunRecord record{"Long run: churn over time", "mm", "20270104 10:00:00.000", 5, 6, 7, {}};
  record.PeakKinds = {TPeakKind::Kernel, TPeakKind::Kernel};
  record.Cost.Known = true;
  record.Cost.ResidentAtEndKB = 8;
  record.LongRun = longRun;
  return record;
}

TEST(LongRunFields, FollowTheMachineCostsInTheirDocumentedOrder) {
  const std::vector<std::string> fields = RowFieldsOfRecord(Record(TLongRunFigures{-12.25, 1.0456, 300, 4096}));
  ASSERT_EQ(fields.size(), static_cast<std::size_t>(RowFieldCount));
  // The slope has one decimal and the ratio three. -12.25 is exact in binary and lies halfway
  // between two results, so the expected text ends in the even digit: -12.2.
  EXPECT_EQ(fields[rfResidentSlope], "-12.2");
  EXPECT_EQ(fields[rfFinalToMedianResident], "1.046");
  EXPECT_EQ(fields[rfLiveAtEndKB], "300");
  EXPECT_EQ(fields[rfLivePeakKB], "4096");
  // Unknown figures stay empty; trailing ones are left off the line.
  const std::vector<std::string> partial = RowFieldsOfRecord(Record(TLongRunFigures{std::nullopt, std::nullopt, 5, {}}));
  // Only the live peak, the last field, drops off. The two unknown figures before the live size
  // must remain as empty fields, or 5 would move into the slope's column.
  ASSERT_EQ(partial.size(), static_cast<std::size_t>(rfLiveAtEndKB + 1));
  EXPECT_EQ(partial[rfResidentSlope], "");
  EXPECT_EQ(partial[rfLiveAtEndKB], "5");
  // No long run and no idle sample: the line ends with the machine costs.
  EXPECT_EQ(RowFieldsOfRecord(Record(std::nullopt)).size(), static_cast<std::size_t>(rfResidentAfterIdleKB));
}

TEST(LongRunFields, AreWrittenWithTheRowAndReadBackWhileOlderLinesStayAsTheyWere) {
  TScratchFolder folder;
  const std::string file = folder.File("DEVazez_test.csv");
  // This line stops after the seven machine costs, without an idle sample or long-run figures. Its
  // manager name is unquoted, so rewriting it in another style would show up in the comparison
  // below.
  const std::string older = "\"Block downsize\";other-mm;12;34;\"20260102 03:04:05.006\";56;KK;1;2;3;4;5;6;7";
  ReplaceFileAtomically(file, older + "\r\n");
  TResultsList list(file);
  list.ReloadResults();
  list.AddRunRecord(Record(TLongRunFigures{99.5, 1.5, 300, std::nullopt}));
  const std::vector<std::string> lines = SplitTextLines(ReadWholeFile(file));
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], older);
  // The empty field before 99.5 is the missing idle sample, which holds its place because known
  // figures follow it. The unknown live peak at the end leaves no trailing separator.
  EXPECT_EQ(lines[1], "\"Long run: churn over time\";mm;5;6;\"20270104 10:00:00.000\";7;KK;8;0;0;0;0;0;0;;99.5;1.500;300");
  // A second list has to get its figures from the file, not from what the first one holds in
  // memory.
  TResultsList again(file);
  again.ReloadResults();
  EXPECT_EQ(again.Row(1).Figure(rfResidentSlope), "99.5");
  EXPECT_EQ(again.Row(0).Figure(rfResidentSlope), "");
  // The rf indices count from the first field after the seven leading columns, so Text, which
  // counts whole columns, needs the 7 added.
  EXPECT_EQ(again.Text(1, 7 + rfFinalToMedianResident), "1.500");
}

std::string Row(const std::string& benchmark, const std::string& mm, const std::string& peak,
                const std::string& resident, std::vector<std::string> longRun) {
  std::vector<std::string> fields = {benchmark, mm, "10", peak, "t", resident, "KK", "1", "2", "3", "4", "5", "6", "7"};
  // The long-run figures start one column after the idle sample, so its empty field is needed to
  // keep them in place.
  if (!longRun.empty()) fields.push_back("");  // no idle sample
  fields.insert(fields.end(), longRun.begin(), longRun.end());
  return JoinDelimitedText(fields);
}

TEST(LongRunMedians, AreTakenOverTheRowsWithTheFigures) {
  TScoreModel model;
  model.ResultLines = {
      Row("Long run: churn over time", "A", "100", "90", {"10.5", "1.010", "300"}),
      Row("Long run: churn over time", "A", "100", "90", {"-2.5", "1.030", "500"}),
      Row("Long run: churn over time", "A", "100", "90", {"4.0", "1.020", "400"}),
      Row("Long run: churn over time", "B", "100", "90", {"50000.0", "3.000", "300"}),
      Row("Long run: churn over time", "C", "100", "90", {}),  // no figures: not shown
      Row("Fragmentation Test", "A", "100", "90", {}),
  };
  model.CalculateScores();
  const std::vector<TLongRunMedians> medians = LongRunMedians(model);
  ASSERT_EQ(medians.size(), 2u);
  EXPECT_EQ(medians[0].MemoryManager, "A");
  EXPECT_EQ(medians[0].Runs, 3);
  // Sorted, A's slopes are -2.5, 4.0 and 10.5, so the middle one is 4.0. Negative slopes take part
  // like the others.
  EXPECT_DOUBLE_EQ(medians[0].ResidentSlope, 4.0);
  EXPECT_DOUBLE_EQ(medians[0].FinalToMedianResident, 1.02);
  EXPECT_DOUBLE_EQ(medians[0].LiveAtEndKB, 400);
  EXPECT_DOUBLE_EQ(medians[1].ResidentSlope, 50000);
  const std::vector<std::string> table = LongRunTable(model);
  // Two heading lines come before the rows of A and B, hence the indices 2 and 3 below.
  ASSERT_EQ(table.size(), 4u);
  EXPECT_NE(table[2].find("A"), std::string::npos);
  EXPECT_NE(table[2].find("4.0"), std::string::npos);
  EXPECT_NE(table[2].find("1.020"), std::string::npos);
  EXPECT_NE(table[3].find("50000.0"), std::string::npos);
  model.ResultLines = {Row("Fragmentation Test", "A", "100", "90", {})};
  model.CalculateScores();
  // Without a row that has the figures, even the heading lines are left out.
  EXPECT_TRUE(LongRunTable(model).empty());
}

TEST(LongRunMedians, TheLargeHeapsOwnLivePeakGivesItsMemoryPerLiveByte) {
  TScoreModel model;
  model.ResultLines = {
      Row("Large heap", "A", "5242880", "4718592", {"0.0", "1.000", "0", "4194304"}),
      Row("Large heap", "B", "8388608", "6291456", {"0.0", "1.000", "0", "4194304"}),
  };
  model.CalculateScores();
  // The name is given in lower case on purpose: the lookup must match it to "Large heap".
  const std::optional<TLiveBytes> live = LivePeakOfRows(model, "large heap");
  ASSERT_TRUE(live);
  // The rows hold KB and the result is in bytes: 4194304 KB is 4 GiB. The 64-bit operand matters,
  // as 4 << 30 does not fit a 32-bit int.
  EXPECT_EQ(live->PeakBytes, std::int64_t{4} << 30);
  EXPECT_FALSE(LivePeakOfRows(model, "Fragmentation Test"));
  const std::vector<TMemoryPerLiveByte> ratios =
      MemoryPerLiveBytes(model, [&model](const std::string& name) { return LivePeakOfRows(model, name); });
  ASSERT_EQ(ratios.size(), 2u);
  // 5242880 KB over 4194304 KB is 1.25, and the resident 4718592 KB over the same peak is 1.125.
  EXPECT_DOUBLE_EQ(*ratios[0].AddressSpace, 1.25);
  EXPECT_DOUBLE_EQ(*ratios[0].Resident, 1.125);
  EXPECT_DOUBLE_EQ(*ratios[1].AddressSpace, 2.0);
}

}  // namespace
