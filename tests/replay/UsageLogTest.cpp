// Loading usage logs, the format check and the summary, a bounded fuzz of the
// loader, the check and the pass, and the console's --check-log.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <random>

#include <sys/stat.h>

#include "tests/replay/ReplayTestSupport.h"
#include "tests/support/ChildProcess.h"

// The whole contract of the loader's status is walked through with one file name: absent, empty,
// below one record, then one record and a bit. A refused log comes back as an empty string, so a
// caller has to look at the status to tell an absent file from an empty one.
TEST(UsageLogLoad, StatusesOfAbsentEmptyAndShortFiles) {
  TScratchFolder folder{true};
  TUsageLogLoad load;
  EXPECT_TRUE(LoadUsageLog("replay-test.log", &load).Empty());
  EXPECT_EQ(load.Status, TUsageLogStatus::NotFound);
  WriteFile(folder.File("replay-test.log"), "");
  EXPECT_TRUE(LoadUsageLog("replay-test.log", &load).Empty());
  EXPECT_EQ(load.Status, TUsageLogStatus::Empty);
  // Shorter than one record: nothing to replay, refused as an empty log.
  WriteFile(folder.File("replay-test.log"), "eleven byte");
  EXPECT_TRUE(LoadUsageLog("replay-test.log", &load).Empty());
  EXPECT_EQ(load.Status, TUsageLogStatus::Empty);
  // These 18 bytes are one 12-byte record and 6 bytes over. The loader keeps all 18, and only the
  // record count rounds down to 1, so trailing bytes stay visible to the check that reports them.
  WriteFile(folder.File("replay-test.log"), "one record, then 2");
  const TString log = LoadUsageLog("replay-test.log", &load);
  EXPECT_EQ(load.Status, TUsageLogStatus::Loaded);
  ASSERT_EQ(log.Length(), 18);
  EXPECT_EQ(std::string(log.Data(), 18), "one record, then 2");
  EXPECT_EQ(UsageLogRecordCount(log), 1);
  EXPECT_TRUE(LoadUsageLog(folder.File("replay-test.log")).Length() == 18);  // a path with a folder
}

// Traced by hand: slot 0 takes 100 bytes and slot 1 takes 50, resized to 300. Slot 2 is empty when
// record 3 frees it and when record 4 resizes it, hence one null free and one null reallocation.
// Record 5 then puts 7 bytes into slot 0 over the live 100, the single overwrite. Slots 0, 1, 2
// and 4 make the four used.
TEST(UsageLogSummary, CountsKindsSlotsAndWhatStaysLive) {
  TScratchFolder folder{true};
  WriteLog(folder.File("replay-test.log"),
           {Alloc(0, 100, 1), Alloc(1, 50, 0), Realloc(1, 300), Free(2), Realloc(2, 10), Alloc(0, 7, 1), Free(0),
            Free(1), {9, 5, 4}},
           5);
  const TString log = LoadUsageLog("replay-test.log");
  const TUsageLogSummary s = AnalyseUsageLog(log);
  EXPECT_EQ(s.Records, 9);
  EXPECT_EQ(s.TrailingBytes, 5);
  EXPECT_EQ(s.Allocations, 4);  // the last record's OldIndex 9 is not read
  EXPECT_EQ(s.Overwrites, 1);
  EXPECT_EQ(s.Reallocations, 2);
  EXPECT_EQ(s.NullReallocations, 1);
  EXPECT_EQ(s.Frees, 3);
  EXPECT_EQ(s.NullFrees, 1);
  EXPECT_EQ(s.SlotsUsed, 4);
  EXPECT_EQ(s.PeakLiveBlocks, 4);            // 100, 300, 10 and 7 after record 5
  EXPECT_EQ(s.PeakLiveBytes, 100u + 300 + 10 + 7);
  EXPECT_EQ(s.FirstRecordOutsideFormat, -1);
}

namespace {

// A log of random records, mostly inside the format; fields near the slot range.
std::vector<TUsageLogRecord> RandomRecords(std::mt19937& random) {
  const int n = std::uniform_int_distribution<int>(0, 24)(random);
  // Indexes reach two places past either end of the slots 0 .. n-1, and sizes start at -1, so a
  // record can break the format in its indexes or its size.
  std::uniform_int_distribution<int> index(-2, n + 1), size(-1, 9000), kind(0, 9);
  std::vector<TUsageLogRecord> records;
  for (int k = 0; k < n; ++k) {
    // The range 0 .. n-1 needs at least one slot; it is drawn inside the loop because the body
    // never runs for n = 0.
    const int slot = std::uniform_int_distribution<int>(0, n - 1)(random);
    switch (kind(random)) {
      case 0: records.push_back({index(random), size(random), index(random)}); break;  // anything
      case 1: case 2: case 3: records.push_back(Free(slot)); break;
      // The remainder keeps its sign in C++: a drawn -1 gives size 0, while other draws give 1 to
      // 5000.
      case 4: case 5: records.push_back(Realloc(slot, 1 + size(random) % 5000)); break;
      // The old index is drawn freely, so it can equal the slot, and the record then has the shape
      // that Realloc builds.
      default: records.push_back(Alloc(slot, 1 + std::abs(size(random)), index(random))); break;
    }
  }
  return records;
}

}  // namespace

// Random, truncated and bit-flipped logs: the loader and the check never read past
// the log, an accepted log plays without fault, and each pass leaves exactly the
// blocks the summary says it overwrites.
TEST(UsageLogFuzz, LoaderCheckAndPassAgreeOnRandomLogs) {
  TNoSettlePause noPause;
  TScratchFolder folder{true};
  TTestReplayClass descriptor;
  TLiveBlockMemoryManager mm;
  // The manager's constructor turns recording on. This test needs only the count of live blocks,
  // so the calls of the 1500 rounds are not recorded.
  mm.SetRecording(false);
  // The fixed seed makes a failing round come back on the next run with the same standard library;
  // the trace below names the round.
  std::mt19937 random(20240601);
  int accepted = 0, refused = 0;
  for (int round = 0; round < 1500; ++round) {
    // At most 11 bytes are added, one less than a record, so the extra bytes never form a record
    // of their own.
    std::string bytes = LogBytes(RandomRecords(random), std::uniform_int_distribution<int>(0, 11)(random));
    if (round % 3 == 1 && !bytes.empty())
      bytes.resize(std::uniform_int_distribution<std::size_t>(0, bytes.size() - 1)(random));
    if (round % 3 == 2 && !bytes.empty()) {
      // Any bit of a field's two low bytes, or its sign: sizes stay below 64 KiB so
      // that the accepted logs play quickly.
      std::size_t at = std::uniform_int_distribution<std::size_t>(0, bytes.size() - 1)(random);
      int bit = std::uniform_int_distribution<int>(0, 7)(random);
      // Fields are four bytes, low byte first. A hit on byte 2 moves to byte 0 of the same field,
      // so position 14 becomes 12; a hit on byte 3 flips bit 7, the sign. Without this a flip
      // could turn a small size into one of many megabytes.
      if (at % 4 == 2) at -= 2;
      if (at % 4 == 3) bit = 7;
      bytes[at] ^= static_cast<char>(1 << bit);
    }
    WriteFile(folder.File("replay-test.log"), bytes);
    SCOPED_TRACE(round);

    const TString log = LoadUsageLog("replay-test.log");
    // A log without a whole record is refused as an empty one is.
    const bool whole = bytes.size() >= static_cast<std::size_t>(UsageLogRecordSize);
    ASSERT_EQ(log.Length(), whole ? static_cast<std::int32_t>(bytes.size()) : 0);
    std::string problem;
    // The check and the summary each look for the first bad record. They must agree on both its
    // number and its description, as a replay and the console would otherwise judge one log
    // differently.
    const NativeInt bad = FindRecordOutsideFormat(log, problem);
    const TUsageLogSummary summary = AnalyseUsageLog(log);
    ASSERT_EQ(bad, summary.FirstRecordOutsideFormat);
    ASSERT_EQ(problem, summary.Problem);

    std::unique_ptr<TTestReplay> replay(static_cast<TTestReplay*>(descriptor.Create()));
    ASSERT_EQ(replay->CanRun, whole && bad < 0);
    if (!replay->CanRun) {
      ++refused;
      continue;
    }
    ++accepted;
    // Blocks left by earlier rounds stay in the manager until it is destroyed, so the pass is
    // judged by the difference. The count is taken after the replay's creation and covers its
    // single pass alone.
    const std::size_t held = mm.LiveCount();
    replay->RunBenchmark();
    ASSERT_EQ(mm.LiveCount(), held + static_cast<std::size_t>(summary.Overwrites));
  }
  // Both floors keep the test from passing emptily: if nearly every log were refused, the replay
  // would hardly be exercised, and the other way round.
  EXPECT_GT(accepted, 300);
  EXPECT_GT(refused, 300);
}

namespace {

TChildResult CheckLog(const std::vector<std::string>& files) {
  std::vector<std::string> argv = {std::string(QB_BIN_DIR) + "/quillbar-vu-glibc", "--check-log"};
  argv.insert(argv.end(), files.begin(), files.end());
  return RunChild(argv);
}

}  // namespace

TEST(ConsoleCheckLog, ReportsAValidLogAndExitsWithZero) {
  TScratchFolder folder{true};
  // Slot 0 grows from 100 to 300 bytes and slot 1 adds 20, which gives the peak of 320 in two
  // blocks. Slot 2 is only freed while empty: it counts as a null free but not as a used slot.
  WriteLog(folder.File("good.log"), {Alloc(0, 100, 1), Realloc(0, 300), Alloc(1, 20, 0), Free(0), Free(2)}, 3);
  const TChildResult result = CheckLog({folder.File("good.log")});
  EXPECT_EQ(result.ExitCode, 0) << result.Stderr;
  for (const char* line : {"Records:                          5\n", "Bytes ignored at the end:         3\n",
                           "Slots used:                       2\n", "Peak live blocks when played:     2\n",
                           "Peak live bytes when played:      320\n", "Records outside the format:       0\n",
                           "  of a null slot:                 1\n", "Valid: the replays play this log\n"})
    EXPECT_NE(result.Stdout.find(line), std::string::npos) << line << result.Stdout;
}

TEST(ConsoleCheckLog, NamesTheFirstRecordOutsideTheFormatAndExitsWithTwo) {
  TScratchFolder folder{true};
  WriteLog(folder.File("good.log"), {Alloc(0, 100, 1), Free(0)});
  // Four records allow the slots 0 to 3. Record 2 names slot 7 and begins at byte 2 * 12 = 24;
  // record 3 has size 0 and is the second one outside the format. Only the first is described.
  WriteLog(folder.File("bad.log"), {Alloc(0, 100, 1), Alloc(1, 8, 0), Alloc(7, 8, 0), Alloc(1, 0, 0)});
  // The valid log comes first and still gets its own verdict; one bad log among several is enough
  // for exit code 2.
  const TChildResult result = CheckLog({folder.File("good.log"), folder.File("bad.log")});
  EXPECT_EQ(result.ExitCode, 2);
  EXPECT_NE(result.Stdout.find("Valid: the replays play this log\n"), std::string::npos);
  EXPECT_NE(result.Stdout.find("Records outside the format:       2\n"), std::string::npos);
  EXPECT_NE(result.Stdout.find("First record outside the format:  2 (byte 24): OldIndex 0, Size 8, NewIndex 7: "
                               "NewIndex 7 lies outside the slots 0 .. 3\n"),
            std::string::npos)
      << result.Stdout;
  EXPECT_NE(result.Stdout.find("Not valid: the replays refuse this log\n"), std::string::npos);
}

TEST(ConsoleCheckLog, MissingOrEmptyFilesAndNoArgumentExitWithTwo) {
  TScratchFolder folder{true};
  WriteFile(folder.File("empty.log"), "");
  TChildResult result = CheckLog({folder.File("empty.log")});
  EXPECT_EQ(result.ExitCode, 2);
  EXPECT_EQ(result.Stderr, folder.File("empty.log") + " is empty\n");
  // Both sizes lie below the 12 bytes of a record, 11 being the largest that does. The message
  // differs from that of an empty file, although the loader gives both the same status.
  for (const int bytes : {3, 11}) {
    WriteFile(folder.File("short.log"), std::string(static_cast<std::size_t>(bytes), '\x01'));
    result = CheckLog({folder.File("short.log")});
    EXPECT_EQ(result.ExitCode, 2) << bytes;
    EXPECT_EQ(result.Stderr, folder.File("short.log") + " holds no whole record (" + std::to_string(bytes) +
                                 " bytes, a record has 12)\n");
  }
  result = CheckLog({folder.File("absent.log")});
  EXPECT_EQ(result.ExitCode, 2);
  EXPECT_EQ(result.Stderr, folder.File("absent.log") + " does not exist\n");
  // A bare name is searched for in several folders, so its message lists them, whereas a name with
  // a folder is looked up in that one place.
  result = CheckLog({"quillbar-absent-usage.log"});
  EXPECT_EQ(result.ExitCode, 2);
  EXPECT_EQ(result.Stderr,
            "quillbar-absent-usage.log was not found in the program's folder, the current folder or the folders "
            "of PATH\n");
  result = CheckLog({});
  EXPECT_EQ(result.ExitCode, 2);
  EXPECT_NE(result.Stderr.find("--check-log needs the file name of a usage log"), std::string::npos);
}

// Files that the reader refuses without reading them: a pipe (which would block), a
// folder, and a file above the size limit (sparse, so that it costs nothing).
TEST(ConsoleCheckLog, RefusesWhatIsNotARegularFileOrIsTooLarge) {
  TScratchFolder folder{true};
  // Nothing ever opens the pipe for writing, so a reader that opened it in the usual way would
  // wait for ever. The child can end only if the kind of file is checked first.
  ASSERT_EQ(mkfifo(folder.File("pipe.log").c_str(), 0600), 0);
  std::filesystem::create_directory(folder.File("folder.log"));
  {
    std::FILE* file = std::fopen(folder.File("huge.log").c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fclose(file);
  }
  // One byte over the limit is the smallest size that must be refused.
  std::filesystem::resize_file(folder.File("huge.log"), static_cast<std::uintmax_t>(MaximumUsageLogBytes) + 1);
  const struct {
    const char* File;
    std::string Message;
  } cases[] = {
      {"pipe.log", " is not a regular file\n"},
      {"folder.log", " is not a regular file\n"},
      {"huge.log", " is too large: " + std::to_string(MaximumUsageLogBytes + 1) + " bytes, at most " +
                       std::to_string(MaximumUsageLogBytes) + " can be loaded\n"},
  };
  for (const auto& c : cases) {
    const TChildResult result = CheckLog({folder.File(c.File)});
    EXPECT_EQ(result.ExitCode, 2) << c.File;
    EXPECT_EQ(result.Stderr, folder.File(c.File) + c.Message);
  }
}
