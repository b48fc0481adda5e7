// quillbar-logstat on hand-made logs: its line, its exit status and its messages,
// and that it agrees with the program's --check-log on every log.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>

#include "ProcessRunner.h"
#include "benchmarks/replay/UsageLog.h"

using namespace quillbar::recorder::test;

namespace {

void writeLog(const std::string &file, const std::vector<TUsageLogRecord> &records, size_t extraBytes = 0) {
  std::FILE *f = std::fopen(file.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  // An empty vector's data() may be null, which fwrite must not be given.
  if (!records.empty()) std::fwrite(records.data(), sizeof(TUsageLogRecord), records.size(), f);
  for (size_t i = 0; i < extraBytes; i++) std::fputc(0x7f, f);
  std::fclose(f);
}

struct LogStatRun {
  int status;
  std::string output;  // standard output and error
};

LogStatRun logstat(const std::string &dir, const std::string &file) {
  RunOptions run;
  run.argv = {std::string(QB_RECORDER_TOOLS_DIR) + "/quillbar-logstat", file};
  run.outputFile = dir + "/logstat.txt";
  const int status = runProgram(run);
  return {status, readText(run.outputFile)};
}

struct FormatCase {
  const char *name;
  std::vector<TUsageLogRecord> records;  // OldIndex, Size, NewIndex
  size_t extraBytes;
  const char *problem;  // nullptr: inside the format
};

void PrintTo(const FormatCase &c, std::ostream *os) { *os << c.name; }

class LogFormat : public InTempDirWith<FormatCase> {};

TEST_P(LogFormat, LogstatAndTheReplaysCheckAlike) {
  const FormatCase &c = GetParam();
  const std::string file = dir + "/case.log";
  writeLog(file, c.records, c.extraBytes);
  const LogStatRun run = logstat(dir, file);
  if (c.problem) {
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.output, "quillbar-logstat: " + file + ": outside the format: " + c.problem + "\n");
  } else {
    EXPECT_EQ(run.status, 0) << run.output;
  }
#ifdef QB_REPLAY_PROGRAM
  std::string check;
  EXPECT_EQ(replayCheckAccepts(QB_REPLAY_PROGRAM, file, check), c.problem == nullptr) << check;
#endif
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LogFormat,
    ::testing::Values(
        FormatCase{"AllocReallocFree", {{1, 10, 0}, {0, 20, 0}, {0, 0, -1}}, 0, nullptr},
        FormatCase{"TrailingPieceIgnored", {{1, 10, 0}, {0, 0, -1}}, 11, nullptr},
        FormatCase{"FreeOfNullSlotIsInside", {{1, 0, -1}, {1, 5, 0}}, 0, nullptr},
        // An allocation does not read its OldIndex: any value is inside.
        FormatCase{"AllocOldIndexOutsideIsInside", {{5, 10, 0}, {-7, 3, 1}}, 0, nullptr},
        FormatCase{"SlotAtRecordCount", {{1, 10, 0}, {0, 10, 2}}, 0,
                   "record 1: NewIndex 2 lies outside the slots 0 .. 1"},
        FormatCase{"NegativeFree", {{1, 10, 0}, {-3, 0, -1}}, 0, "record 1: OldIndex -3 lies outside the slots 0 .. 1"},
        FormatCase{"ZeroSizeAlloc", {{1, 0, 0}, {0, 0, -1}}, 0, "record 0: Size 0 is below 1"},
        FormatCase{"NegativeSizeRealloc", {{1, 4, 0}, {0, -2, 0}}, 0, "record 1: Size -2 is below 1"}),
    [](const ::testing::TestParamInfo<FormatCase> &info) { return std::string(info.param.name); });

class LogStat : public InTempDir {};

TEST_F(LogStat, LineFollowsTheReplayPass) {
  // slot 0: 100, slot 1: 50, slot 0 grows to 300 (peak 350), slot 1 freed,
  // slot 1 gets 10, slot 1 overwritten by 1000 without a free (peak 1310).
  const std::string file = dir + "/peak.log";
  writeLog(file, {{1, 100, 0}, {0, 50, 1}, {0, 300, 0}, {1, 0, -1}, {0, 10, 1}, {0, 1000, 1}, {0, 0, -1}});
  const LogStatRun run = logstat(dir, file);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.output, file + " 84 7 4 1 2 2 1310\n");
}

TEST_F(LogStat, RefusesWhatTheReplaysDoNotLoad) {
  writeLog(dir + "/empty.log", {});
  ASSERT_EQ(mkfifo((dir + "/pipe.log").c_str(), 0600), 0);  // would block a reader that opens it
  const struct {
    std::string file;
    std::string message;
  } cases[] = {
      {dir + "/empty.log", " is empty"},
      {dir + "/absent.log", " does not exist"},
      {dir + "/pipe.log", " is not a regular file"},
  };
  for (const auto &c : cases) {
    const LogStatRun run = logstat(dir, c.file);
    EXPECT_EQ(run.status, 2) << c.file;
    EXPECT_EQ(run.output, "quillbar-logstat: " + c.file + c.message + "\n");
  }
}

}  // namespace
