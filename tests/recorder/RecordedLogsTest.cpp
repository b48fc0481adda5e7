// Long tests: each named replay log is recorded twice by record-logs.sh into
// two fresh folders, the second time from another folder, with another HOME and
// locale and on one processor; both files must be byte-identical, inside the
// format, of 10 to 40 MB, match the README's table (bytes, records, peak live
// bytes, hash) where the packages are the versions it holds for, and the logs of the multi-threaded replays must stay under 60 MB
// of live blocks. A recorded log must also pass the program's --check-log and
// be played by its named replay.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "RecordedLog.h"
#include "ProcessRunner.h"

using namespace quillbar::recorder::test;

extern char **environ;

namespace {

struct NamedLog {
  const char *file;
  bool multiThreaded;
  const char *replay;  // the name of the replay benchmark that plays it
};

void PrintTo(const NamedLog &log, std::ostream *os) { *os << log.file; }

constexpr uint64_t MB = 1024 * 1024;

// A log's row of the README's table of named logs.
struct ReadmeRow {
  bool found = false;
  uint64_t bytes = 0, records = 0, peakLiveBytes = 0;
  std::string hash;  // the first 16 hex digits of its SHA-256
};

uint64_t number(std::string cell) {
  std::string digits;
  for (char c : cell)
    if (isdigit((unsigned char)c)) digits += c;
  return digits.empty() ? 0 : std::stoull(digits);
}

ReadmeRow readmeRow(const std::string &log) {
  std::istringstream lines(readText(std::string(QB_RECORDER_SOURCE_DIR) + "/../../README.md"));
  ReadmeRow row;
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("| `" + log + "` |", 0) != 0) continue;
    std::vector<std::string> cells;
    std::istringstream fields(line);
    for (std::string cell; std::getline(fields, cell, '|');) cells.push_back(cell);
    // "", log, program, workload, bytes, records, peak, hash
    if (cells.size() < 8) return row;
    row.found = true;
    row.bytes = number(cells[4]);
    row.records = number(cells[5]);
    row.peakLiveBytes = number(cells[6]);
    for (char c : cells[7])
      if (isxdigit((unsigned char)c)) row.hash += c;
  }
  return row;
}

// The packages of the README's version table that change the log, each with the
// version the table holds for and the one installed here, where the two differ.
std::string versionDifferences(const std::string &log) {
  std::istringstream lines(readText(std::string(QB_RECORDER_SOURCE_DIR) + "/../../README.md"));
  std::string differences;
  for (std::string line; std::getline(lines, line);) {
    std::vector<std::string> cells;
    std::istringstream fields(line);
    for (std::string cell; std::getline(fields, cell, '|');) cells.push_back(cell);
    // "", package, version, logs
    if (cells.size() != 4 || cells[1].find('`') == std::string::npos || cells[2].find('`') == std::string::npos)
      continue;
    if (cells[3].find("every log") == std::string::npos && cells[3].find("`" + log + "`") == std::string::npos)
      continue;
    const auto unquoted = [](const std::string &cell) {
      const std::size_t open = cell.find('`'), close = cell.rfind('`');
      return cell.substr(open + 1, close - open - 1);
    };
    const std::string package = unquoted(cells[1]), version = unquoted(cells[2]);
    RunOptions run;
    run.argv = {"/usr/bin/dpkg-query", "-W", "-f=${Version}", package};
    run.outputFile = makeTempDir("dpkg") + "/version";
    const std::string installed = runProgram(run) == 0 ? readText(run.outputFile) : "not installed";
    removeTree(run.outputFile.substr(0, run.outputFile.rfind('/')));
    if (installed != version)
      differences += (differences.empty() ? "" : ", ") + package + " " + installed + " where the table has " + version;
  }
  return differences;
}

std::string sha256Prefix(const std::string &file) {
  RunOptions run;
  run.argv = {"/usr/bin/sha256sum", file};
  run.outputFile = file + ".sha256";
  if (runProgram(run) != 0) return "sha256sum failed";
  return readText(run.outputFile).substr(0, 16);
}

class NamedLogRecording : public ::testing::TestWithParam<NamedLog> {
 protected:
  void SetUp() override {
    for (std::string &d : dirs) d = makeTempDir("logs");
  }
  void TearDown() override {
    for (const std::string &d : dirs) removeTree(d);
  }

  // elsewhere: from the folder itself, with another HOME and locale, on processor 0.
  int record(const std::string &dir, bool elsewhere = false) {
    RunOptions run;
    if (elsewhere) run.argv = {"/usr/bin/taskset", "-c", "0"};
    run.argv.insert(run.argv.end(),
                    {"/bin/bash", QB_RECORDER_SCRIPT, "--tools", QB_RECORDER_TOOLS_DIR, dir, GetParam().file});
    for (char **e = environ; *e; e++) {
      const std::string entry = *e;
      const bool replaced = entry.rfind("HOME=", 0) == 0 || entry.rfind("LANG=", 0) == 0 || entry.rfind("LC_", 0) == 0;
      if (!elsewhere || !replaced) run.env.push_back(entry);
    }
    if (elsewhere) {
      run.env.insert(run.env.end(), {"HOME=" + dir, "LANG=fr_FR.UTF-8", "LC_ALL=fr_FR.UTF-8"});
      run.cwd = dir;
    }
    run.outputFile = dir + "/record-output.txt";
    return runProgram(run);
  }

  std::string dirs[2];
};

TEST_P(NamedLogRecording, TwoRecordingsAreIdenticalAndInsideTheLimits) {
  std::vector<char> bytes[2];
  for (int i = 0; i < 2; i++) {
    ASSERT_EQ(record(dirs[i], i == 1), 0) << readText(dirs[i] + "/record-output.txt");
    bytes[i] = readBytes(dirs[i] + "/" + GetParam().file);
    ASSERT_FALSE(bytes[i].empty());
  }
  EXPECT_TRUE(bytes[0] == bytes[1]) << "the two recordings differ";

  EXPECT_EQ(logProblem(dirs[0] + "/" + GetParam().file), "");
  const TUsageLogSummary s = AnalyseUsageLog(bytes[0].data(), static_cast<NativeInt>(bytes[0].size()));
  EXPECT_EQ(bytes[0].size() % 12, 0u);
  EXPECT_GE(bytes[0].size(), 10 * MB);
  EXPECT_LE(bytes[0].size(), 40 * MB);
  if (GetParam().multiThreaded) {
    EXPECT_LT(s.PeakLiveBytes, 60 * MB);
  }

  const ReadmeRow row = readmeRow(GetParam().file);
  ASSERT_TRUE(row.found) << "no row for the log in the README's table";
  // Another point release of a package records another log: a difference of
  // versions, not a fault of the recipe.
  const std::string differences = versionDifferences(GetParam().file);
  if (!differences.empty())
    GTEST_SKIP() << "Recorded with other package versions than the README's table holds for (" << differences
                 << "): the log's figures (" << bytes[0].size() << " bytes, " << s.Records << " records, peak "
                 << s.PeakLiveBytes << ", hash " << sha256Prefix(dirs[0] + "/" + GetParam().file)
                 << ") are not compared with the table";
  EXPECT_EQ(bytes[0].size(), row.bytes);
  EXPECT_EQ(static_cast<uint64_t>(s.Records), row.records);
  EXPECT_EQ(s.PeakLiveBytes, row.peakLiveBytes);
  EXPECT_EQ(sha256Prefix(dirs[0] + "/" + GetParam().file), row.hash);
}

// The program accepts the log and its named replay plays it (beside a copy of
// the program, so that the build's own folder stays as it is).
TEST_P(NamedLogRecording, NamedReplayPlaysTheLog) {
#ifndef QB_REPLAY_PROGRAM
  GTEST_SKIP() << "built without the glibc build of the program";
#else
  ASSERT_EQ(record(dirs[0]), 0) << readText(dirs[0] + "/record-output.txt");
  std::string check;
  EXPECT_TRUE(replayCheckAccepts(QB_REPLAY_PROGRAM, dirs[0] + "/" + GetParam().file, check)) << check;

  const std::string program = dirs[0] + "/quillbar-vu-glibc";
  std::filesystem::copy_file(QB_REPLAY_PROGRAM, program);
  RunOptions replay;
  replay.argv = {program, "--run", GetParam().replay};
  replay.env = {"PATH=/usr/bin:/bin"};
  replay.cwd = dirs[0];
  replay.outputFile = dirs[0] + "/replay.txt";
  EXPECT_EQ(runProgram(replay), 0);
  const std::string output = readText(replay.outputFile);
  EXPECT_TRUE(hasLineWith(output, GetParam().replay, "MTicks =")) << output;
#endif
}

INSTANTIATE_TEST_SUITE_P(
    Logs, NamedLogRecording,
    ::testing::Values(NamedLog{"Reservations_System_MMUsage.log", false, "Replay: Reservations System"},
                      NamedLog{"XMLParser_MMUsage.log", false, "Replay: XML Parser"},
                      NamedLog{"Document_Classification_MMUsage.log", false, "Replay: Document Classification"},
                      NamedLog{"Corvane_MMUsage.log", true, "Replay: Corvane - 16 threads"},
                      NamedLog{"TesselCom+Server_MMUsage.log", true, "Replay: Tessel COM+ Server - 4 threads"},
                      NamedLog{"WebBroker_MMUsage.log", true, "Replay: Webbroker - 8 thread(s)"},
                      NamedLog{"TwinView3_MMUsage.log", true, "Replay: Twinview 3 - 4 threads"}),
    [](const ::testing::TestParamInfo<NamedLog> &info) {
      std::string name = info.param.file;
      name = name.substr(0, name.find("_MMUsage"));
      for (char &c : name)
        if (!isalnum((unsigned char)c)) c = '_';
      return name;
    });

}  // namespace
