// The XML Parser replay with every built manager, from the console as a user runs it:
// its live peak counted once, every manager's resident peak at least that floor, and
// the idle sample taken since the replay frees all it allocates.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>

#include "framework/BuildNames.h"
#include "platform/Files.h"
#include "results/DelimitedText.h"
#include "results/RowFields.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestSupport.h"

namespace {

using nlohmann::json;

TEST(LiveBytesAllManagers, EveryManagersResidentPeakOfTheXmlReplayIsAtLeastItsLivePeak) {
  TScratchFolder scratch;
  if (!FileExists(BinPath("XMLParser_MMUsage.log"))) GTEST_SKIP() << "no XML Parser log (make logs records it)";
  std::filesystem::copy_file(BinPath("XMLParser_MMUsage.log"), scratch.File("XMLParser_MMUsage.log"));
  const std::string benchmark = "Replay: XML Parser";
  const std::string glibc = scratch.CopyExecutable(ManagerExecutable("glibc"));
  const TChildResult count = RunChild({glibc, "--live-bytes", benchmark}, {}, scratch.Path());
  ASSERT_EQ(count.ExitCode, 0) << count.Stderr;
  EXPECT_NE(count.Stdout.find(benchmark + ": peak live 90488024 bytes, 0 left live by the span"), std::string::npos)
      << count.Stdout;
  const std::vector<std::string> managers = BuiltManagers();
  for (const std::string& mm : managers) {
    const std::string program = mm == "glibc" ? glibc : scratch.CopyExecutable(ManagerExecutable(mm));
    const TChildResult run = RunChild({program, "--run", "--repeat", "2", "--no-summary", benchmark}, {}, scratch.Path());
    ASSERT_EQ(run.ExitCode, 0) << mm << "\n" << run.Stdout << run.Stderr;
  }
  // Every row took the idle sample.
  const std::string results = ReadWholeFile(scratch.File(std::string("DEVazez_") + CompilerName + ".csv"));
  for (const std::string& line : SplitTextLines(results)) {
    const std::vector<std::string> fields = SplitDelimitedText(line);
    // No long run: the idle field ends the row.
    ASSERT_EQ(fields.size(), static_cast<std::size_t>(6 + rfResidentAfterIdleKB + 1)) << line;
    EXPECT_FALSE(fields.back().empty()) << line;
  }
  const TChildResult stats = RunChild({glibc, "--stats", "--json"}, {}, scratch.Path());
  ASSERT_EQ(stats.ExitCode, 0) << stats.Stderr;
  std::size_t pairs = 0;
  for (const json& pair : json::parse(stats.Stdout)) {
    ++pairs;
    const json& ratio = pair.at("perLiveByte");
    EXPECT_EQ(ratio.at("livePeakBytes").get<std::int64_t>(), 90488024);
    EXPECT_GE(ratio.at("resident").get<double>(), 1.0) << pair.at("memoryManager");
    EXPECT_GE(ratio.at("memory").get<double>(), 1.0) << pair.at("memoryManager");
  }
  EXPECT_EQ(pairs, managers.size());
}

}  // namespace
