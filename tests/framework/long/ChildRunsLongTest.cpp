// With every benchmark in a process of its own, a figure does not depend on where the
// benchmark runs: the window's batch and the console agree, an earlier benchmark
// leaves nothing in a later one, and a small budget ends benchmarks, not the batch.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <sstream>

#include "framework/BuildNames.h"
#include "platform/Files.h"
#include "results/DelimitedText.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestSupport.h"

namespace {

struct TFigures {
  std::int64_t Mem = 0;
  std::int64_t Res = 0;
};

// The figures of the last row of each benchmark in the folder's results file.
std::map<std::string, TFigures> RowsOf(const TScratchFolder& folder) {
  std::map<std::string, TFigures> rows;
  const std::string file = folder.File(std::string("DEVazez_") + CompilerName + ".csv");
  if (!FileExists(file)) return rows;
  for (const std::string& line : SplitTextLines(ReadWholeFile(file))) {
    const std::vector<std::string> fields = SplitDelimitedText(line);
    if (fields.size() >= 6) rows[fields[0]] = {StrToInt(fields[3]), StrToInt(fields[5])};
  }
  return rows;
}

// A scratch folder with a copy of the manager's executable, its window library (the batch runs in the
// window) and the replay logs.
std::string Prepare(const TScratchFolder& folder, const std::string& manager) {
  const std::string copy = folder.CopyExecutableWithWindow(ManagerExecutable(manager));
  for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(BinPath(""))))
    if (entry.path().string().ends_with("_MMUsage.log"))
      std::filesystem::create_symlink(entry.path(), folder.File(entry.path().filename().string()));
  return copy;
}

void ExpectAgree(std::int64_t a, std::int64_t b, const std::string& what) {
  const double tolerance = std::max(0.05 * static_cast<double>(std::max(a, b)), 2048.0);
  EXPECT_LE(std::fabs(static_cast<double>(a - b)), tolerance) << what << ": " << a << " KB and " << b << " KB";
}

const std::vector<std::string> Compared = {"Fragmentation Test", "Small upsize benchmark", "Replay: Reservations System"};

class ChildRuns : public testing::TestWithParam<std::string> {};

TEST_P(ChildRuns, TheWindowsBatchAndTheConsoleGiveTheSameMemory) {
  if (!FileExists(ManagerExecutable(GetParam()))) GTEST_SKIP() << "not built";
  TScratchFolder batchFolder, consoleFolder;
  const TChildResult batch =
      RunChild({Prepare(batchFolder, GetParam()), "-B"}, {"QT_QPA_PLATFORM=offscreen"}, batchFolder.Path());
  std::vector<std::string> argv = {Prepare(consoleFolder, GetParam()), "--run"};
  argv.insert(argv.end(), Compared.begin(), Compared.end());
  const TChildResult console = RunChild(argv, {}, consoleFolder.Path());
  ASSERT_EQ(console.ExitCode, 0) << console.Stdout << console.Stderr;
  const auto fromBatch = RowsOf(batchFolder), fromConsole = RowsOf(consoleFolder);
  for (const std::string& name : Compared) {
    if (fromConsole.count(name) == 0) {
      EXPECT_NE(name.rfind("Replay: ", 0), std::string::npos) << name << " has no row";  // no logs recorded
      continue;
    }
    ASSERT_EQ(fromBatch.count(name), 1u) << name << "\n" << batch.Stdout;
    ExpectAgree(fromBatch.at(name).Mem, fromConsole.at(name).Mem, name + " Mem");
    ExpectAgree(fromBatch.at(name).Res, fromConsole.at(name).Res, name + " Res");
  }
}

INSTANTIATE_TEST_SUITE_P(Managers, ChildRuns, testing::Values("glibc", "mimalloc"));

// 96 threads' arenas left mapped by the first would count in the second in one process.
TEST(ChildRunsGlibc, AnEarlierBenchmarkLeavesNothingInALaterOne) {
  const std::string later = "Single-threaded AllocMem";
  TScratchFolder afterFolder, aloneFolder;
  const TChildResult after = RunChild({Prepare(afterFolder, "glibc"), "--run", "Transient threaded objects", later}, {},
                                      afterFolder.Path());
  const TChildResult alone = RunChild({Prepare(aloneFolder, "glibc"), "--run", later}, {}, aloneFolder.Path());
  ASSERT_EQ(after.ExitCode, 0) << after.Stdout;
  ASSERT_EQ(alone.ExitCode, 0) << alone.Stdout;
  const std::int64_t a = RowsOf(afterFolder).at(later).Mem, b = RowsOf(aloneFolder).at(later).Mem;
  EXPECT_LE(std::fabs(static_cast<double>(a - b)), 0.05 * static_cast<double>(b)) << a << " KB and " << b << " KB";
}

// A budget of 256 MiB binds each benchmark child: some end with "Out of memory" or a
// refused thread, the rest record their rows, and the batch ends with exit code 1.
TEST(ChildRunsGlibc, ASmallBudgetEndsBenchmarksNotTheBatch) {
  TScratchFolder folder;
  const std::string copy = Prepare(folder, "glibc");
  const TChildResult run = RunChild({"/usr/bin/timeout", "--kill-after=10", "2400", copy, "-B"},
                                    {"QT_QPA_PLATFORM=offscreen", "QUILLBAR_ADDRESS_SPACE=256M"}, folder.Path());
  EXPECT_EQ(run.ExitCode, 1) << run.Stderr;
  EXPECT_NE(run.Stdout.find("***All Checked Benchmarks Done***"), std::string::npos) << run.Stdout;
  EXPECT_NE(run.Stdout.find(": Out of memory\n"), std::string::npos) << run.Stdout;
  // Every started benchmark is followed by its result line or its outcome line.
  std::vector<std::string> lines;
  std::istringstream text(run.Stdout);
  for (std::string line; std::getline(text, line);) lines.push_back(line);
  int started = 0;
  const std::string marker = " Running Benchmark: ";
  for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
    const std::size_t at = lines[i].find(marker);
    if (at == std::string::npos) continue;
    ++started;
    const std::string name = lines[i].substr(at + marker.size(), lines[i].size() - at - marker.size() - 3);
    const std::string& next = lines[i + 1];
    EXPECT_TRUE(next.rfind(name + ": ", 0) == 0 ||
                (next.find(" " + name + " ") == 8 && next.find("  MTicks = ") != std::string::npos))
        << next;
  }
  EXPECT_EQ(started, 46);
  EXPECT_GT(RowsOf(folder).size(), 20u);
}

}  // namespace
