// Long tests: each named replay log is recorded twice by record-logs.sh into
// two fresh folders; both files must be byte-identical, inside the format, of
// 10 to 40 MB, and the logs of the multi-threaded replays must stay under 60 MB
// of live blocks. A recorded log must also pass the program's --check-log and
// be played by its named replay.
#include <gtest/gtest.h>

#include <filesystem>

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

class NamedLogRecording : public ::testing::TestWithParam<NamedLog> {
 protected:
  void SetUp() override {
    for (std::string &d : dirs) d = makeTempDir("logs");
  }
  void TearDown() override {
    for (const std::string &d : dirs) removeTree(d);
  }

  int record(const std::string &dir) {
    RunOptions run;
    run.argv = {"/bin/bash", QB_RECORDER_SCRIPT, "--tools", QB_RECORDER_TOOLS_DIR, dir, GetParam().file};
    for (char **e = environ; *e; e++) run.env.emplace_back(*e);
    run.outputFile = dir + "/record-output.txt";
    return runProgram(run);
  }

  std::string dirs[2];
};

TEST_P(NamedLogRecording, TwoRecordingsAreIdenticalAndInsideTheLimits) {
  std::vector<char> bytes[2];
  for (int i = 0; i < 2; i++) {
    ASSERT_EQ(record(dirs[i]), 0) << readText(dirs[i] + "/record-output.txt");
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
