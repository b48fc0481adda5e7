// The recorder probe is run under the recorder and its log is checked record
// by record against the probe's script, in each way a program can be started.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "RecordedLog.h"
#include "ProbeScript.h"
#include "ProcessRunner.h"

using namespace quillbar::recorder::test;
namespace probe = quillbar::probe;

namespace {

::testing::AssertionResult insideFormat(const std::string &file) {
  // A file that cannot be read gives no bytes, and 0 passes the length check, so it is logProblem
  // that reports it with the reader's message.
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
  // A stack of free slots. After allocations into 0, 1 and 2 and the frees of 1 and then 0, the
  // next three allocations must take 0, 1 and 3.
  std::vector<int32_t> freed;
  // One entry for each record is enough: next grows by at most one for a record, so at record k an
  // allocation is expected in slot k or below, and its slot is compared with that before it is
  // used as an index.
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
        // The expected slot is used up only after it has matched: next moves on when there was no
        // freed slot to take, and otherwise the top of the stack goes.
        if (freed.empty())
          next++;
        else
          freed.pop_back();
        live[r.NewIndex] = true;
        break;
      }
      case TUsageLogRecordKind::Reallocation:
        // A reallocation keeps its slot and names it in NewIndex, while a free names it in
        // OldIndex; so neither live nor the stack changes here.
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
  // Matches are counted to the end instead of stopping at the first, because a second pair of the
  // same size would leave it open where the script starts. With no match, at keeps the caller's
  // value.
  size_t found = 0;
  // Written as k + 1 < size because size() - 1 would wrap round for an empty log; it also keeps
  // the look at the following record inside the vector.
  for (size_t k = 0; k + 1 < records.size(); k++)
    if (RecordKind(records[k]) == TUsageLogRecordKind::Allocation && records[k].Size == size &&
        RecordKind(records[k + 1]) == TUsageLogRecordKind::Free &&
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
  // A marker is two records, its allocation and its free, so the script begins at start + 2. With
  // start at 10 and 5 expected records, they stand at 12 to 16 and the end marker must be at 17.
  size_t start = 0, end = 0;
  if (auto r = findMarker(records, probe::StartMarkerSize, start); !r) return r;
  if (auto r = findMarker(records, probe::EndMarkerSize, end); !r) return r;
  const std::vector<probe::Expected> expected = probe::expectedRecords((size_t)getpagesize());
  // This also bounds the loop below: end is an index into records, so start + 2 + i stays in front
  // of it.
  if (end != start + 2 + expected.size())
    return ::testing::AssertionFailure() << (end - start - 2) << " records between the markers, expected "
                                         << expected.size();
  // Maps the script's block numbers to the slots seen in the log. The script does not know slot
  // numbers, so a block's slot is learned at its allocation and demanded at its later
  // reallocations and its free; -1 means that no slot has been learned yet.
  int32_t slotOf[probe::BlockCount];
  std::fill(std::begin(slotOf), std::end(slotOf), -1);
  for (size_t i = 0; i < expected.size(); i++) {
    const probe::Expected &e = expected[i];
    const TUsageLogRecord &r = records[start + 2 + i];
    const TUsageLogRecordKind want = e.kind == probe::Kind::Alloc     ? TUsageLogRecordKind::Allocation
                              : e.kind == probe::Kind::Realloc ? TUsageLogRecordKind::Reallocation
                                                               : TUsageLogRecordKind::Free;
    // Made anew in each turn of the loop, so that it reports the current record by reference; it
    // is called where a comparison fails.
    auto mismatch = [&]() {
      return ::testing::AssertionFailure()
             << "script record " << i << " (block " << e.block << "): expected " << kindName(want) << " size " << e.size
             << ", got " << kindName(RecordKind(r)) << " {" << r.OldIndex << ", " << r.Size << ", " << r.NewIndex
             << "}";
    };
    // The kind is compared first, since it decides which fields count: size for an allocation,
    // size and NewIndex for a reallocation, OldIndex alone for a free.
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
    // A free is passed over because it is told by its slot and not by a size, so it cannot be
    // matched to the sizes of a child.
    if (RecordKind(r) == TUsageLogRecordKind::Free) continue;
    // Both ranges leave out their upper end: the forked child is known by seven sizes, base to
    // base + 6, and the spawned one by five, base to base + 4. Other allocations of the recorded
    // program must keep clear of these sizes, or they are taken for a child's.
    if ((r.Size >= probe::ForkChildSizeBase && r.Size < probe::ForkChildSizeBase + 7) ||
        (r.Size >= probe::SpawnChildSizeBase && r.Size < probe::SpawnChildSizeBase + 5))
      return ::testing::AssertionFailure() << "record " << k << " of size " << r.Size << " comes from a child process";
  }
  return ::testing::AssertionSuccess();
}

// The bare file name, without folders, is the form in which the tests expect the program in the
// recorder's messages and in which they pass it in QUILLBAR_RECORD_PROGRAM.
std::string probeName() { return std::filesystem::path(QB_RECORDER_PROBE).filename().string(); }

// The one line of a process that runs unrecorded.
std::string refusal(const std::string &log, const std::string &program, const std::string &what,
                    const std::string &setting) {
  // Several tests compare the whole output with this text, so spaces, punctuation and the newline
  // count. For /t/a.log, ls and "exists" with no setting it gives "quillbar-recorder: /t/a.log
  // exists; ls runs unrecorded" and a newline.
  std::string line = "quillbar-recorder: " + log + " " + what + "; " + program + " runs unrecorded";
  if (!setting.empty()) line += " (" + setting + ")";
  return line + "\n";
}

// The hint in brackets that goes with a log which another process is recording.
const std::string TakenSetting = "QUILLBAR_RECORD_PROGRAM names the program to record";

void writeText(const std::string &file, const std::string &text) {
  std::FILE *f = std::fopen(file.c_str(), "wb");
  // ASSERT_NE leaves this function only, which must return void for it; the caller goes on with
  // the failure noted. An empty text still creates the file, with length 0.
  ASSERT_NE(f, nullptr) << file;
  std::fwrite(text.data(), 1, text.size(), f);
  std::fclose(f);
}

// The probe's script is in the log, and nothing of its children.
::testing::AssertionResult holdsTheProbe(const std::string &log) {
  // The format comes first, as the later checks read kinds, sizes and slots out of the records.
  // The first check that fails gives the message, and those after it are not run.
  if (auto r = insideFormat(log); !r) return r;
  const std::vector<TUsageLogRecord> records = readLog(log);
  if (auto r = followsSlotPolicy(records); !r) return r;
  if (auto r = matchesScript(records); !r) return r;
  return noChildRecords(records);
}

// One way to start the probe and the place where its log must then appear. The folder is made when
// the test runs, after these values are built, so recordFile holds @DIR@ in its place.
struct StartCase {
  const char *name;
  const char *recordFile;   // nullptr: the setting is absent
  const char *expectedLog;  // relative to the program's folder
  bool closeStreams;
};

// gtest finds this by the type of its argument and prints the name where it would otherwise show
// the raw bytes of the struct; it has to stay in the namespace of StartCase.
void PrintTo(const StartCase &c, std::ostream *os) { *os << c.name; }

class ProbeRecording : public InTempDirWith<StartCase> {};

TEST_P(ProbeRecording, LogHoldsTheScriptRecordByRecord) {
  const StartCase &c = GetParam();
  RunOptions run;
  run.argv = {QB_RECORDER_PROBE};
  if (c.closeStreams) run.argv.push_back("--streams-closed");
  run.env = {std::string("LD_PRELOAD=") + QB_RECORDER_LIB};
  std::string file = c.recordFile ? std::string(c.recordFile) : std::string();
  if (c.recordFile) {
    // Five is the length of "@DIR@": with dir /tmp/x, "@DIR@/probe.log" becomes
    // "/tmp/x/probe.log". A name without the mark is passed on as it is and stays relative.
    if (file.find("@DIR@") == 0) file = dir + file.substr(5);
    run.env.push_back("QUILLBAR_RECORD_FILE=" + file);
  }
  // The relative name and the default name are both looked for in dir, so the probe has to start
  // there.
  run.cwd = dir;
  run.closeStandardStreams = c.closeStreams;
  if (!c.closeStreams) {
    run.outputFile = dir + "/output.txt";
  }
  ASSERT_EQ(runProgram(run), 0) << readText(dir + "/output.txt");
  const std::string log = dir + "/" + c.expectedLog;
  if (!c.closeStreams) {
    // The probe's spawned child finds the log taken and says so.
    EXPECT_EQ(readText(dir + "/output.txt"),
              refusal(log, probeName(), "is being recorded by another process", TakenSetting) +
                  "recorder probe done\nrecorder probe done\n");
  }

  ASSERT_TRUE(std::filesystem::exists(log)) << log;
  EXPECT_FALSE(std::filesystem::exists("/nonexistent-quillbar-probe/rewritten.log"));
  // EXPECT is used for these four so that a failing run shows each check that fails, where
  // holdsTheProbe would stop at the first.
  EXPECT_TRUE(insideFormat(log));
  const std::vector<TUsageLogRecord> records = readLog(log);
  EXPECT_TRUE(followsSlotPolicy(records));
  EXPECT_TRUE(matchesScript(records));
  EXPECT_TRUE(noChildRecords(records));
}

// The last argument names the cases after their first field; gtest needs these names to be unique
// and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Starts, ProbeRecording,
                         ::testing::Values(StartCase{"AbsoluteFileName", "@DIR@/probe.log", "probe.log", false},
                                           StartCase{"RelativeFileName", "sub.log", "sub.log", false},
                                           StartCase{"DefaultFileName", nullptr, "MMUsage.log", false},
                                           StartCase{"StandardStreamsClosed", "@DIR@/closed.log", "closed.log", true}),
                         [](const ::testing::TestParamInfo<StartCase> &info) { return std::string(info.param.name); });

class RecorderRun : public InTempDir {};

TEST_F(RecorderRun, UnopenableFileLeavesTheProgramRunning) {
  RunOptions run;
  run.argv = {QB_RECORDER_PROBE};
  run.env = {std::string("LD_PRELOAD=") + QB_RECORDER_LIB, "QUILLBAR_RECORD_FILE=/nonexistent-quillbar-dir/x.log"};
  run.outputFile = dir + "/output.txt";
  EXPECT_EQ(runProgram(run), 0);
  const std::string output = readText(run.outputFile);
  // Parts of the output are searched for instead of comparing the whole, so whatever the recorder
  // adds after the file name does not matter. The second search shows that the probe still ran to
  // its end.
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
  // The script is not looked for in this log: the run must end with status 0 and leave whole
  // records inside the format.
  EXPECT_TRUE(insideFormat(dir + "/cancel.log"));
}

TEST_F(RecorderRun, SingleAllocationGivesALogInsideTheFormat) {
  RunOptions run;
  run.argv = {QB_RECORDER_ONE_ALLOC};
  run.env = {std::string("LD_PRELOAD=") + QB_RECORDER_LIB, "QUILLBAR_RECORD_FILE=" + dir + "/one.log"};
  ASSERT_EQ(runProgram(run), 0);
  const std::vector<TUsageLogRecord> records = readLog(dir + "/one.log");
  // The whole log is one allocation of 5 bytes in slot 0 and the free of that slot. ASSERT is
  // needed here because the lines below index both records.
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
    // Each run gets a log of its own, since a file that already holds a log would be refused
    // without the overwrite setting.
    const std::string log = dir + "/run" + std::to_string(i) + ".log";
    run.env = {std::string("LD_PRELOAD=") + QB_RECORDER_LIB, "QUILLBAR_RECORD_FILE=" + log};
    run.outputFile = dir + "/output.txt";
    ASSERT_EQ(runProgram(run), 0);
    runs[i] = readLog(log);
  }
  size_t a = 0, b = 0;
  ASSERT_TRUE(findMarker(runs[0], probe::StartMarkerSize, a));
  ASSERT_TRUE(findMarker(runs[1], probe::StartMarkerSize, b));
  // The four are the two records of the start marker and the two of the end marker. With 5 script
  // records n is 9, so the comparison runs from the start marker to the free of the end marker and
  // leaves out what the process did before and after.
  const size_t n = probe::expectedRecords((size_t)getpagesize()).size() + 4;
  // std::equal takes its ranges on trust, so both logs must be known to reach that far before it
  // is called.
  ASSERT_LE(a + n, runs[0].size());
  ASSERT_LE(b + n, runs[1].size());
  EXPECT_TRUE(std::equal(runs[0].begin() + a, runs[0].begin() + a + n, runs[1].begin() + b));
}

#ifdef QB_REPLAY_PROGRAM
// The replay's check accepts log, and the glibc build put in dir, beside the log,
// plays it as the generic replay.
void ExpectTheUsageReplayPlays(const std::string& dir, const std::string& log) {
  std::string check;
  EXPECT_TRUE(replayCheckAccepts(QB_REPLAY_PROGRAM, log, check)) << check;
  // The run below is not told where the log is, so program and log have to share dir. copy_file
  // throws if the target exists, so this can be called once for a folder.
  const std::string program = dir + "/quillbar-vu-glibc";
  std::filesystem::copy_file(QB_REPLAY_PROGRAM, program);
  RunOptions replay;
  replay.argv = {program, "--run", "Usage Replay Benchmark"};
  replay.env = {"PATH=/usr/bin:/bin"};
  replay.cwd = dir;
  replay.outputFile = dir + "/replay.txt";
  EXPECT_EQ(runProgram(replay), 0);
  const std::string output = readText(replay.outputFile);
  // Status 0 alone would not show that the benchmark was found and played; a line with both its
  // name and a result does.
  EXPECT_TRUE(hasLineWith(output, "Usage Replay Benchmark", "MTicks =")) << output;
}
#endif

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
  ExpectTheUsageReplayPlays(dir, log);
#endif
}

// ---- which process records, and what it refuses to write into ----

struct RefusedFile {
  // One kind of file found under the record file's name, with the reason the recorder must give
  // for leaving it alone.
  const char *name;
  // Must also write dir/target.txt, because the test reads it back in each case. A plain function
  // pointer takes only lambdas that capture nothing, so the folder comes in as the argument.
  void (*make)(const std::string &dir);  // makes dir/record.log
  const char *what;
  // Empty where the expected line offers no setting; refusal then leaves out the brackets.
  const char *setting;
};

void PrintTo(const RefusedFile &c, std::ostream *os) { *os << c.name; }

class RecordFileRefused : public InTempDirWith<RefusedFile> {};

// The program runs on unrecorded, each of its processes says why in one line, and
// nothing is written through the name.
TEST_P(RecordFileRefused, ProgramRunsUnrecordedAndTheFileStaysAsItWas) {
  const RefusedFile &c = GetParam();
  c.make(dir);
  const std::string log = dir + "/record.log";
  RunOptions run;
  // The time limit would end a probe held by a FIFO; the setting keeps timeout quiet.
  run.argv = {"/usr/bin/timeout", "60", QB_RECORDER_PROBE};
  run.env = {std::string("LD_PRELOAD=") + QB_RECORDER_LIB, "QUILLBAR_RECORD_FILE=" + log,
             "QUILLBAR_RECORD_PROGRAM=" + probeName()};
  run.outputFile = dir + "/output.txt";
  ASSERT_EQ(runProgram(run), 0) << readText(run.outputFile);
  const std::string line = refusal(log, probeName(), c.what, c.setting);
  // The probe and the child it spawns (whose environment lacks the setting).
  EXPECT_EQ(readText(run.outputFile), line + line + "recorder probe done\nrecorder probe done\n");
  // In the hard link case this is the record file itself under its second name, and in the first
  // link case it is what the link leads to, so a write through either name would show here.
  EXPECT_EQ(readText(dir + "/target.txt"), "not a log\n");
  EXPECT_FALSE(std::filesystem::exists(dir + "/never.txt"));
}

INSTANTIATE_TEST_SUITE_P(
    Files, RecordFileRefused,
    ::testing::Values(
        RefusedFile{"ExistingFile",
                    [](const std::string &dir) {
                      writeText(dir + "/target.txt", "not a log\n");
                      // A hard link gives the same file two names, so whatever is written into
                      // record.log can be read back from target.txt.
                      std::filesystem::create_hard_link(dir + "/target.txt", dir + "/record.log");
                    },
                    "exists", "QUILLBAR_RECORD_OVERWRITE=1 replaces it"},
        RefusedFile{"LinkToAFile",
                    [](const std::string &dir) {
                      writeText(dir + "/target.txt", "not a log\n");
                      std::filesystem::create_symlink(dir + "/target.txt", dir + "/record.log");
                    },
                    "is a symbolic link", ""},
        RefusedFile{"LinkToNothing",
                    [](const std::string &dir) {
                      writeText(dir + "/target.txt", "not a log\n");
                      // The target is missing on purpose: opening record.log through the link with
                      // leave to create would make never.txt, and the test looks for that file.
                      std::filesystem::create_symlink(dir + "/never.txt", dir + "/record.log");
                    },
                    "is a symbolic link", ""},
        RefusedFile{"Fifo",
                    [](const std::string &dir) {
                      writeText(dir + "/target.txt", "not a log\n");
                      // Opening a FIFO for writing normally waits until someone opens it for
                      // reading, and nobody does here; that is the wait the test's time limit
                      // would end.
                      ASSERT_EQ(mkfifo((dir + "/record.log").c_str(), 0600), 0);
                    },
                    "is not a regular file", ""}),
    [](const ::testing::TestParamInfo<RefusedFile> &info) { return std::string(info.param.name); });

TEST_F(RecorderRun, AnEmptyFileOrTheOverwriteSettingGivesTheLog) {
  writeText(dir + "/empty.log", "");
  // The old text is 13 bytes long. Were it kept in front of the new records, the length would
  // leave a remainder of 1 when divided by 12, and insideFormat would fail.
  writeText(dir + "/old.log", "an older log\n");
  const struct {
    const char *file;
    const char *overwrite;  // nullptr: the setting is absent
  } cases[] = {{"empty.log", nullptr}, {"old.log", "1"}};
  for (const auto &c : cases) {
    RunOptions run;
    run.argv = {QB_RECORDER_PROBE};
    run.env = {std::string("LD_PRELOAD=") + QB_RECORDER_LIB, "QUILLBAR_RECORD_FILE=" + dir + "/" + c.file};
    // The empty file gets no overwrite setting at all, so its case shows that a file of length 0
    // is accepted by itself.
    if (c.overwrite) run.env.push_back(std::string("QUILLBAR_RECORD_OVERWRITE=") + c.overwrite);
    run.outputFile = dir + "/output.txt";
    ASSERT_EQ(runProgram(run), 0) << readText(run.outputFile);
    EXPECT_TRUE(holdsTheProbe(dir + "/" + c.file)) << c.file;
  }
}

// Programs started through a wrapper or a shell. The shell forks the probe after
// "cd" and ends with _exit; bash forks it after another command.
struct WrappedStart {
  const char *name;
  std::vector<std::string> argv;  // @PROBE@ and @DIR@ are replaced
};

void PrintTo(const WrappedStart &c, std::ostream *os) { *os << c.name; }

std::string expand(std::string text, const std::string &dir) {
  // Each search starts again from the front, so a value must not contain its own key, or the loop
  // would not end. With dir /tmp/x and the probe at /b/probe, "cd @DIR@ && @PROBE@" becomes "cd
  // /tmp/x && /b/probe".
  for (const auto &[key, value] : {std::pair<std::string, std::string>{"@PROBE@", QB_RECORDER_PROBE}, {"@DIR@", dir}})
    for (size_t at; (at = text.find(key)) != std::string::npos;) text.replace(at, key.size(), value);
  return text;
}

class WrappedProbe : public InTempDirWith<WrappedStart> {
 protected:
  // Runs the wrapper's command line and returns all it printed. The argument decides whether
  // QUILLBAR_RECORD_PROGRAM names the probe, which is the one difference between the two tests
  // below.
  std::string run(bool nameTheProbe) {
    RunOptions run;
    for (const std::string &a : GetParam().argv) run.argv.push_back(expand(a, dir));
    run.env = {std::string("LD_PRELOAD=") + QB_RECORDER_LIB, "QUILLBAR_RECORD_FILE=" + log(), "PATH=/usr/bin:/bin"};
    if (nameTheProbe) run.env.push_back("QUILLBAR_RECORD_PROGRAM=" + probeName());
    run.outputFile = dir + "/output.txt";
    // EXPECT, because ASSERT cannot be used in a function that returns a value; the output is
    // returned even after a failure.
    EXPECT_EQ(runProgram(run), 0) << readText(run.outputFile);
    return readText(run.outputFile);
  }
  std::string log() const { return dir + "/wrapped.log"; }
};

TEST_P(WrappedProbe, TheNamedProgramRecordsThroughTheWrapper) {
  // The output is compared as a whole below, so the wrapper, which is not the named program, must
  // neither record nor print a line of its own.
  const std::string output = run(true);
  EXPECT_TRUE(holdsTheProbe(log()));
  // Only the probe's own child, which is a probe too, finds the log taken.
  EXPECT_EQ(output, refusal(log(), probeName(), "is being recorded by another process", TakenSetting) +
                        "recorder probe done\nrecorder probe done\n");
}

TEST_P(WrappedProbe, WithoutTheSettingTheWrapperRecordsAndTheProbeSaysSo) {
  const std::string output = run(false);
  EXPECT_TRUE(insideFormat(log()));
  const std::vector<TUsageLogRecord> records = readLog(log());
  EXPECT_GE(records.size(), 2u);  // the wrapper's own calls, written also when it ends with _exit
  size_t at = 0;
  // The wrapper's log must not hold the probe's start marker, which shows that the probe's calls
  // did not get into it.
  EXPECT_FALSE(findMarker(records, probe::StartMarkerSize, at));
  // Only the two ends of the line are looked for. The reason between them may differ with the
  // wrapper: the log can still be in use by another process, or be left behind as an existing
  // file.
  EXPECT_NE(output.find("quillbar-recorder: " + log() + " "), std::string::npos) << output;
  EXPECT_NE(output.find("; " + probeName() + " runs unrecorded ("), std::string::npos) << output;
}

INSTANTIATE_TEST_SUITE_P(
    Starts, WrappedProbe,
    ::testing::Values(WrappedStart{"Timeout", {"/usr/bin/timeout", "60", "@PROBE@"}},
                      WrappedStart{"ShellAfterCd", {"/bin/sh", "-c", "cd @DIR@ && @PROBE@"}},
                      WrappedStart{"BashAfterTrue", {"/bin/bash", "-c", "true; @PROBE@"}}),
    [](const ::testing::TestParamInfo<WrappedStart> &info) { return std::string(info.param.name); });

// The shell's few calls are still in its buffer when it replaces itself with exec.
TEST_F(RecorderRun, AnExecWritesTheBufferFirst) {
  RunOptions run;
  // The redirection takes away the list that ls prints on standard output, so that the recorder's
  // line is all that is left to compare in the output file.
  run.argv = {"/bin/sh", "-c", "exec /bin/ls / > /dev/null"};
  run.env = {std::string("LD_PRELOAD=") + QB_RECORDER_LIB, "QUILLBAR_RECORD_FILE=" + dir + "/exec.log"};
  run.outputFile = dir + "/output.txt";
  ASSERT_EQ(runProgram(run), 0);
  EXPECT_TRUE(insideFormat(dir + "/exec.log"));
  // insideFormat does not say how many records there are, so the shell's buffered calls are
  // counted separately.
  EXPECT_GE(readLog(dir + "/exec.log").size(), 2u);
  // ls found the shell's log and kept it.
  EXPECT_EQ(readText(run.outputFile),
            refusal(dir + "/exec.log", "ls", "exists", "QUILLBAR_RECORD_OVERWRITE=1 replaces it"));
}

TEST_F(RecorderRun, ASettingThatNamesNoProcessRecordsNothing) {
  RunOptions run;
  // Two programs run here, the shell and the one it starts, and the setting matches neither name.
  run.argv = {"/bin/sh", "-c", std::string("cd / && ") + QB_RECORDER_ONE_ALLOC};
  run.env = {std::string("LD_PRELOAD=") + QB_RECORDER_LIB, "QUILLBAR_RECORD_FILE=" + dir + "/none.log",
             "QUILLBAR_RECORD_PROGRAM=no-such-program"};
  run.outputFile = dir + "/output.txt";
  ASSERT_EQ(runProgram(run), 0);
  // Being left out by the setting is no refusal: a process that is not named prints nothing and
  // does not even create the file.
  EXPECT_EQ(readText(run.outputFile), "");
  EXPECT_FALSE(std::filesystem::exists(dir + "/none.log"));
}

// What a user does with a Python program: started through sh -c, timeout or bash,
// with the setting naming python3, the log holds Python's calls (a list of 200,000
// strings is hundreds of thousands of them), and the program plays it.
struct PythonStart {
  const char *name;
  std::vector<std::string> argv;
};

void PrintTo(const PythonStart &c, std::ostream *os) { *os << c.name; }

class PythonRecording : public InTempDirWith<PythonStart> {};

// The two shell cases put this text between single quotes, so it must not contain one itself.
const char *const PythonWork = "words = [str(i) * 3 for i in range(200000)]; print(len(words))";

TEST_P(PythonRecording, TheLogHoldsPythonsCallsAndPlaysAsTheUsageReplay) {
  if (!std::filesystem::exists("/usr/bin/python3")) GTEST_SKIP() << "no /usr/bin/python3";
  RunOptions record;
  record.argv = GetParam().argv;
  // Python normally serves small objects from an allocator of its own; PYTHONMALLOC=malloc sends
  // them to the C library's malloc, where the recorder can see a call for each string.
  record.env = {std::string("LD_PRELOAD=") + QB_RECORDER_LIB, "QUILLBAR_RECORD_PROGRAM=python3",
                "PATH=/usr/bin:/bin", "PYTHONMALLOC=malloc"};
  record.cwd = dir;
  record.outputFile = dir + "/record.txt";
  ASSERT_EQ(runProgram(record), 0) << readText(record.outputFile);
  // The number printed must be the whole output, so neither the wrapper nor Python may add a
  // recorder message.
  EXPECT_EQ(readText(record.outputFile), "200000\n");
  const std::string log = dir + "/MMUsage.log";
  EXPECT_TRUE(insideFormat(log));
  EXPECT_GE(readLog(log).size(), 200000u);
#ifndef QB_REPLAY_PROGRAM
  // Skips the replay alone; the checks of the recording above have been made by then.
  GTEST_SKIP() << "built without the glibc build of the program";
#else
  ExpectTheUsageReplayPlays(dir, log);
#endif
}

INSTANTIATE_TEST_SUITE_P(
    Starts, PythonRecording,
    ::testing::Values(PythonStart{"ShellC", {"/bin/sh", "-c", std::string("python3 -c '") + PythonWork + "'"}},
                      PythonStart{"Timeout", {"/usr/bin/timeout", "60", "python3", "-c", PythonWork}},
                      PythonStart{"BashAfterTrue",
                                  {"/bin/bash", "-c", std::string("true; python3 -c '") + PythonWork + "'"}}),
    [](const ::testing::TestParamInfo<PythonStart> &info) { return std::string(info.param.name); });

// The recipes' work folder holds the libraries every recorded program loads: one
// that is a link, belongs to another user or is writable by others is refused
// before anything is copied into it. Each case runs in a mount namespace of its
// own, with a fresh /tmp, so that the real folder is not touched.
struct WorkFolderCase {
  const char *name;
  const char *make;     // shell commands that make /tmp/quillbar-recorder
  const char *message;  // the start of the refusal, after the folder's name
};

void PrintTo(const WorkFolderCase &c, std::ostream *os) { *os << c.name; }

class RecipeWorkFolder : public ::testing::TestWithParam<WorkFolderCase> {};

TEST_P(RecipeWorkFolder, IsRefusedUnlessItIsTheUsersOwn) {
  // Making a mount namespace and mounting in it generally needs root.
  if (geteuid() != 0) GTEST_SKIP() << "needs a mount namespace of its own";
  const std::string dir = makeTempDir("workfolder");
  // A checkout or build under /tmp stays reachable through /mnt once /tmp is a new tmpfs.
  const auto reachable = [](std::string path) {
    // Five is the length of "/tmp/": "/tmp/build/x" becomes "/mnt/build/x", and a path elsewhere
    // is left as it is.
    return path.rfind("/tmp/", 0) == 0 ? "/mnt/" + path.substr(5) : path;
  };
  // The old /tmp must be bound to /mnt before the tmpfs is mounted, as the new mount hides it.
  // Status 99 marks a machine that does not allow the mounts and keeps that apart from the
  // script's own status 1.
  const std::string script = std::string("mount --bind /tmp /mnt || exit 99; mount -t tmpfs none /tmp || exit 99; ") +
                             GetParam().make + "; exec /bin/bash " + reachable(QB_RECORDER_SCRIPT) + " --tools " +
                             reachable(QB_RECORDER_TOOLS_DIR) + " " + reachable(dir) + "/logs WebBroker_MMUsage.log";
  RunOptions run;
  run.argv = {"/usr/bin/unshare", "-m", "/bin/sh", "-c", script};
  run.env = {"PATH=/usr/bin:/bin"};
  run.outputFile = dir + "/output.txt";
  const int status = runProgram(run);
  const std::string output = readText(run.outputFile);
  // Removed before the checks, because GTEST_SKIP leaves the test at once; the output has been
  // read into memory by then.
  removeTree(dir);
  // If unshare itself fails the script has not run, and its message is what tells this from a
  // refusal.
  if (status == 99 || output.find("unshare: ") != std::string::npos) GTEST_SKIP() << output;
  EXPECT_EQ(status, 1) << output;
  EXPECT_NE(output.find(std::string("record-logs: /tmp/quillbar-recorder ") + GetParam().message), std::string::npos)
      << output;
  // The refusal must come before the work starts, so no word of a recording may be in the output.
  EXPECT_EQ(output.find("recording"), std::string::npos) << output;
}

// Each folder breaks one rule alone, so that the message can be tied to it: the link leads to a
// private folder of the same user, the folder with another owner has mode 700, and the writable
// one belongs to the user who runs the script.
INSTANTIATE_TEST_SUITE_P(
    Folders, RecipeWorkFolder,
    ::testing::Values(WorkFolderCase{"Link",
                                     "mkdir -m 700 /tmp/elsewhere && ln -s /tmp/elsewhere /tmp/quillbar-recorder",
                                     "is not a folder"},
                      WorkFolderCase{"AnotherUsers",
                                     "mkdir -m 700 /tmp/quillbar-recorder && chown 4321 /tmp/quillbar-recorder",
                                     "belongs to another user"},
                      WorkFolderCase{"WritableByOthers", "mkdir -m 777 /tmp/quillbar-recorder",
                                     "can be written by other users"}),
    [](const ::testing::TestParamInfo<WorkFolderCase> &info) { return std::string(info.param.name); });

}  // namespace
