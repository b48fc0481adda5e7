// The recorder probe is run under the recorder and its log is checked record
// by record against the probe's script, in each way a program can be started.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "RecordedLog.h"
#include "ProbeScript.h"
#include "ProcessRunner.h"

using namespace quillbar::recorder::test;
namespace probe = quillbar::probe;

namespace {

::testing::AssertionResult insideFormat(const std::string &file) {
  const std::vector<char> bytes = readBytes(file);
  if (bytes.size() % 12 != 0)
    return ::testing::AssertionFailure() << "length " << bytes.size() << " is no whole number of records";
  const std::string problem = logProblem(file);
  if (!problem.empty()) return ::testing::AssertionFailure() << problem;
  return ::testing::AssertionSuccess();
}

// Every allocation takes the slot freed last, or else the next unused one; a
// reallocation or free names a live slot.
::testing::AssertionResult followsSlotPolicy(const std::vector<TUsageLogRecord> &records) {
  std::vector<int32_t> freed;
  std::vector<bool> live(records.size(), false);
  int32_t next = 0;
  for (size_t k = 0; k < records.size(); k++) {
    const TUsageLogRecord &r = records[k];
    switch (RecordKind(r)) {
      case TUsageLogRecordKind::Allocation: {
        int32_t want = next;
        if (!freed.empty()) want = freed.back();
        if (r.NewIndex != want)
          return ::testing::AssertionFailure()
                 << "record " << k << " allocates slot " << r.NewIndex << ", expected " << want;
        if (freed.empty())
          next++;
        else
          freed.pop_back();
        live[r.NewIndex] = true;
        break;
      }
      case TUsageLogRecordKind::Reallocation:
        if (!live[r.NewIndex])
          return ::testing::AssertionFailure() << "record " << k << " reallocates free slot " << r.NewIndex;
        break;
      case TUsageLogRecordKind::Free:
        if (!live[r.OldIndex])
          return ::testing::AssertionFailure() << "record " << k << " frees free slot " << r.OldIndex;
        live[r.OldIndex] = false;
        freed.push_back(r.OldIndex);
        break;
    }
  }
  return ::testing::AssertionSuccess();
}

// Index of the marker allocation of the given size that is freed by the next record.
::testing::AssertionResult findMarker(const std::vector<TUsageLogRecord> &records, int32_t size, size_t &at) {
  size_t found = 0;
  for (size_t k = 0; k + 1 < records.size(); k++)
    if (RecordKind(records[k]) == TUsageLogRecordKind::Allocation && records[k].Size == size && RecordKind(records[k + 1]) == TUsageLogRecordKind::Free &&
        records[k + 1].OldIndex == records[k].NewIndex) {
      at = k;
      found++;
    }
  if (found != 1) return ::testing::AssertionFailure() << found << " markers of size " << size;
  return ::testing::AssertionSuccess();
}

const char *kindName(TUsageLogRecordKind k) {
  return k == TUsageLogRecordKind::Allocation ? "alloc" : k == TUsageLogRecordKind::Reallocation ? "realloc" : "free";
}

::testing::AssertionResult matchesScript(const std::vector<TUsageLogRecord> &records) {
  size_t start = 0, end = 0;
  if (auto r = findMarker(records, probe::StartMarkerSize, start); !r) return r;
  if (auto r = findMarker(records, probe::EndMarkerSize, end); !r) return r;
  const std::vector<probe::Expected> expected = probe::expectedRecords((size_t)getpagesize());
  if (end != start + 2 + expected.size())
    return ::testing::AssertionFailure() << (end - start - 2) << " records between the markers, expected "
                                         << expected.size();
  int32_t slotOf[probe::BlockCount];
  std::fill(std::begin(slotOf), std::end(slotOf), -1);
  for (size_t i = 0; i < expected.size(); i++) {
    const probe::Expected &e = expected[i];
    const TUsageLogRecord &r = records[start + 2 + i];
    const TUsageLogRecordKind want = e.kind == probe::Kind::Alloc     ? TUsageLogRecordKind::Allocation
                              : e.kind == probe::Kind::Realloc ? TUsageLogRecordKind::Reallocation
                                                               : TUsageLogRecordKind::Free;
    auto mismatch = [&]() {
      return ::testing::AssertionFailure()
             << "script record " << i << " (block " << e.block << "): expected " << kindName(want) << " size " << e.size
             << ", got " << kindName(RecordKind(r)) << " {" << r.OldIndex << ", " << r.Size << ", " << r.NewIndex << "}";
    };
    if (RecordKind(r) != want) return mismatch();
    switch (want) {
      case TUsageLogRecordKind::Allocation:
        if (r.Size != e.size) return mismatch();
        slotOf[e.block] = r.NewIndex;
        break;
      case TUsageLogRecordKind::Reallocation:
        if (r.Size != e.size || r.NewIndex != slotOf[e.block]) return mismatch();
        break;
      case TUsageLogRecordKind::Free:
        if (r.OldIndex != slotOf[e.block]) return mismatch();
        break;
    }
  }
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult noChildRecords(const std::vector<TUsageLogRecord> &records) {
  for (size_t k = 0; k < records.size(); k++) {
    const TUsageLogRecord &r = records[k];
    if (RecordKind(r) == TUsageLogRecordKind::Free) continue;
    if ((r.Size >= probe::ForkChildSizeBase && r.Size < probe::ForkChildSizeBase + 7) ||
        (r.Size >= probe::SpawnChildSizeBase && r.Size < probe::SpawnChildSizeBase + 5))
      return ::testing::AssertionFailure() << "record " << k << " of size " << r.Size << " comes from a child process";
  }
  return ::testing::AssertionSuccess();
}

struct StartCase {
  const char *name;
  const char *recordFile;   // nullptr: the setting is absent
  const char *expectedLog;  // relative to the program's folder
  bool closeStreams;
};

void PrintTo(const StartCase &c, std::ostream *os) { *os << c.name; }

class ProbeRecording : public ::testing::TestWithParam<StartCase> {
 protected:
  void SetUp() override { dir = makeTempDir("recorder"); }
  void TearDown() override { removeTree(dir); }
  std::string dir;
};

TEST_P(ProbeRecording, LogHoldsTheScriptRecordByRecord) {
  const StartCase &c = GetParam();
  RunOptions run;
  run.argv = {QB_RECORDER_PROBE};
  if (c.closeStreams) run.argv.push_back("--streams-closed");
  run.env = {std::string("LD_PRELOAD=") + QB_RECORDER_LIB};
  std::string file = c.recordFile ? std::string(c.recordFile) : std::string();
  if (c.recordFile) {
    if (file.find("@DIR@") == 0) file = dir + file.substr(5);
    run.env.push_back("QUILLBAR_RECORD_FILE=" + file);
  }
  run.cwd = dir;
  run.closeStandardStreams = c.closeStreams;
  if (!c.closeStreams) {
    run.outputFile = dir + "/output.txt";
  }
  ASSERT_EQ(runProgram(run), 0) << readText(dir + "/output.txt");
  if (!c.closeStreams) {
    EXPECT_EQ(readText(dir + "/output.txt"), "recorder probe done\nrecorder probe done\n");
  }

  const std::string log = dir + "/" + c.expectedLog;
  ASSERT_TRUE(std::filesystem::exists(log)) << log;
  EXPECT_FALSE(std::filesystem::exists("/nonexistent-quillbar-probe/rewritten.log"));
  EXPECT_TRUE(insideFormat(log));
  const std::vector<TUsageLogRecord> records = readLog(log);
  EXPECT_TRUE(followsSlotPolicy(records));
  EXPECT_TRUE(matchesScript(records));
  EXPECT_TRUE(noChildRecords(records));
}

INSTANTIATE_TEST_SUITE_P(Starts, ProbeRecording,
                         ::testing::Values(StartCase{"AbsoluteFileName", "@DIR@/probe.log", "probe.log", false},
                                           StartCase{"RelativeFileName", "sub.log", "sub.log", false},
                                           StartCase{"DefaultFileName", nullptr, "MMUsage.log", false},
                                           StartCase{"StandardStreamsClosed", "@DIR@/closed.log", "closed.log", true}),
                         [](const ::testing::TestParamInfo<StartCase> &info) { return std::string(info.param.name); });

class RecorderRun : public ::testing::Test {
 protected:
  void SetUp() override { dir = makeTempDir("recorder"); }
  void TearDown() override { removeTree(dir); }
  std::string dir;
};

TEST_F(RecorderRun, UnopenableFileLeavesTheProgramRunning) {
  RunOptions run;
  run.argv = {QB_RECORDER_PROBE};
  run.env = {std::string("LD_PRELOAD=") + QB_RECORDER_LIB, "QUILLBAR_RECORD_FILE=/nonexistent-quillbar-dir/x.log"};
  run.outputFile = dir + "/output.txt";
  EXPECT_EQ(runProgram(run), 0);
  const std::string output = readText(run.outputFile);
  EXPECT_NE(output.find("quillbar-recorder: cannot open the record file "
                        "/nonexistent-quillbar-dir/x.log"),
            std::string::npos)
      << output;
  EXPECT_NE(output.find("recorder probe done"), std::string::npos) << output;
}

TEST_F(RecorderRun, CancelledThreadLeavesTheHeapUsable) {
  RunOptions run;
  run.argv = {QB_RECORDER_PROBE, "--cancel"};
  run.env = {std::string("LD_PRELOAD=") + QB_RECORDER_LIB, "QUILLBAR_RECORD_FILE=" + dir + "/cancel.log"};
  run.outputFile = dir + "/output.txt";
  EXPECT_EQ(runProgram(run), 0) << readText(run.outputFile);
  EXPECT_TRUE(insideFormat(dir + "/cancel.log"));
}

TEST_F(RecorderRun, SingleAllocationGivesALogInsideTheFormat) {
  RunOptions run;
  run.argv = {QB_RECORDER_ONE_ALLOC};
  run.env = {std::string("LD_PRELOAD=") + QB_RECORDER_LIB, "QUILLBAR_RECORD_FILE=" + dir + "/one.log"};
  ASSERT_EQ(runProgram(run), 0);
  const std::vector<TUsageLogRecord> records = readLog(dir + "/one.log");
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(RecordKind(records[0]), TUsageLogRecordKind::Allocation);
  EXPECT_EQ(records[0].Size, 5);
  EXPECT_EQ(records[0].NewIndex, 0);
  EXPECT_EQ(RecordKind(records[1]), TUsageLogRecordKind::Free);
  EXPECT_EQ(records[1].OldIndex, 0);
  EXPECT_TRUE(insideFormat(dir + "/one.log"));
}

TEST_F(RecorderRun, RecordingTwiceGivesTheSameScriptSection) {
  std::vector<TUsageLogRecord> runs[2];
  for (int i = 0; i < 2; i++) {
    RunOptions run;
    run.argv = {QB_RECORDER_PROBE};
    const std::string log = dir + "/run" + std::to_string(i) + ".log";
    run.env = {std::string("LD_PRELOAD=") + QB_RECORDER_LIB, "QUILLBAR_RECORD_FILE=" + log};
    run.outputFile = dir + "/output.txt";
    ASSERT_EQ(runProgram(run), 0);
    runs[i] = readLog(log);
  }
  size_t a = 0, b = 0;
  ASSERT_TRUE(findMarker(runs[0], probe::StartMarkerSize, a));
  ASSERT_TRUE(findMarker(runs[1], probe::StartMarkerSize, b));
  const size_t n = probe::expectedRecords((size_t)getpagesize()).size() + 4;
  ASSERT_LE(a + n, runs[0].size());
  ASSERT_LE(b + n, runs[1].size());
  EXPECT_TRUE(std::equal(runs[0].begin() + a, runs[0].begin() + a + n, runs[1].begin() + b));
}

// What a user does: record a program into MMUsage.log in its current folder,
// put that log beside the program and play it as the generic replay.
TEST_F(RecorderRun, RecordedLogPlaysAsTheUsageReplayBenchmark) {
#ifndef QB_REPLAY_PROGRAM
  GTEST_SKIP() << "built without the glibc build of the program";
#else
  RunOptions record;
  record.argv = {QB_RECORDER_PROBE};
  record.env = {std::string("LD_PRELOAD=") + QB_RECORDER_LIB};
  record.cwd = dir;
  record.outputFile = dir + "/record.txt";
  ASSERT_EQ(runProgram(record), 0) << readText(record.outputFile);
  const std::string log = dir + "/MMUsage.log";
  std::string check;
  EXPECT_TRUE(replayCheckAccepts(QB_REPLAY_PROGRAM, log, check)) << check;

  const std::string program = dir + "/quillbar-vu-glibc";
  std::filesystem::copy_file(QB_REPLAY_PROGRAM, program);
  RunOptions replay;
  replay.argv = {program, "--run", "Usage Replay Benchmark"};
  replay.env = {"PATH=/usr/bin:/bin"};
  replay.cwd = dir;
  replay.outputFile = dir + "/replay.txt";
  EXPECT_EQ(runProgram(replay), 0);
  const std::string output = readText(replay.outputFile);
  EXPECT_TRUE(hasLineWith(output, "Usage Replay Benchmark", "MTicks =")) << output;
#endif
}

}  // namespace
