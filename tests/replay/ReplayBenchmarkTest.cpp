// The single-thread replay: construction from a log, one pass and its exact
// memory-manager traffic, the baseline, the named replays and refused logs.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <sys/stat.h>

#include "platform/AddressSpace.h"
#include "platform/Errors.h"
#include "platform/Files.h"
#include "tests/replay/ReplayTestSupport.h"

namespace {

// A recorded call without its addresses, which change from run to run. Expected traffic can then
// be written as plain kind and size pairs, with size 0 for a free. Tests that care which block was
// meant compare In and Out of the full calls separately.
struct TCallShape {
  TMMCallKind Kind;
  NativeUInt Size;
  bool operator==(const TCallShape&) const = default;
};

std::vector<TCallShape> Shapes(const std::vector<TMMCall>& calls) {
  std::vector<TCallShape> shapes;
  for (const TMMCall& call : calls) shapes.push_back({call.Kind, call.Size});
  return shapes;
}

// Tests keep the replay in a local variable, so it is destroyed before the fixture's members and
// its blocks go back while mm still exists.
class ReplayBenchmark : public ::testing::Test {
 protected:
  // Writes the test log, creates the replay with the given pass count, and clears
  // the recording so that only the run's traffic remains.
  std::unique_ptr<TTestReplay> Create(const std::string& bytes, std::int32_t passes = 1) {
    // The log has to be on disk before descriptor.Create, because the constructor loads it.
    WriteFile(folder.File("replay-test.log"), bytes);
    descriptor.Passes = passes;
    std::unique_ptr<TTestReplay> replay(static_cast<TTestReplay*>(descriptor.Create()));
    // Clear drops the recorded calls but not the count of live blocks. LiveCount therefore still
    // includes what the replay holds, and tests use it as the level a run has to return to.
    mm.Clear();
    return replay;
  }

  TNoSettlePause noPause;
  TScratchFolder folder{true};
  TTestReplayClass descriptor;
  TLiveBlockMemoryManager mm;
};

}  // namespace

// A named log that is missing or empty is skipped with the reason and how to record it.
TEST_F(ReplayBenchmark, AbsentOrEmptyNamedLogIsSkippedWithTheReasonAndTheHint) {
  for (bool present : {false, true}) {
    SCOPED_TRACE(present ? "0-byte log" : "absent log");
    // Removing a file that does not exist is no error, so this line serves both rounds: the first
    // plays with no file, the second with a fresh empty one.
    std::filesystem::remove(folder.File("replay-test.log"));
    if (present) WriteFile(folder.File("replay-test.log"), "");
    TCollectingRunHost host;
    RunSingleBenchmark(descriptor, host);
    const std::string reason = present ? std::string("replay-test.log is empty")
                                       : "replay-test.log was not found in the program's folder, the current "
                                         "folder or the folders of PATH";
    EXPECT_EQ(host.Lines, (std::vector<std::string>{"Test replay: Skipped",
                                                    reason + "; \"make logs\" records the named replay logs"}));
    EXPECT_TRUE(host.Records.empty());
    // The replay is also built directly, to show that construction does not throw for a missing
    // named log. It only leaves CanRun false and the slot table empty.
    std::unique_ptr<TQuillbarDEVazezmark> replay(descriptor.Create());
    EXPECT_FALSE(replay->CanRun);
    EXPECT_EQ(static_cast<TTestReplay&>(*replay).PointerTable.Length(), 0);
  }
}

// A log without a whole record would record a 0-tick row: it is skipped with the reason.
TEST_F(ReplayBenchmark, ALogWithoutAWholeRecordIsSkipped) {
  WriteFile(folder.File("replay-test.log"), std::string(11, '\x01'));
  TCollectingRunHost host;
  RunSingleBenchmark(descriptor, host);
  ASSERT_EQ(host.Lines.size(), 2u);
  EXPECT_EQ(host.Lines[0], "Test replay: Skipped");
  EXPECT_EQ(host.Lines[1].rfind("replay-test.log holds no whole record (11 bytes, a record has 12)", 0), 0u)
      << host.Lines[1];
  EXPECT_TRUE(host.Records.empty());
}

TEST_F(ReplayBenchmark, TwentyFiveBytesPlayTwoRecordsAndIgnoreTheLastByte) {
  // Two records of 12 bytes plus one extra byte make 25. The slot table gets one slot per whole
  // record, here 25 / 12 = 2.
  auto replay = Create(LogBytes({Alloc(1, 100, 0), Free(1)}, 1));
  EXPECT_EQ(replay->PointerTable.Length(), 2);
  replay->RunBenchmark();
  const std::vector<TMMCall> calls = mm.Calls();
  ASSERT_EQ(Shapes(calls), (std::vector<TCallShape>{{TMMCallKind::Allocate, 100}, {TMMCallKind::Free, 0}}));
  EXPECT_EQ(calls[1].In, calls[0].Out);
}

// The slot table is address space from the kernel, not a manager block: only the slots
// a log uses become resident (a zero-filled table would add 8 bytes per record).
TEST_F(ReplayBenchmark, TheSlotTableIsUntouchedAddressSpaceOutsideTheManager) {
  constexpr NativeInt records = 1 << 19;  // 4 MiB of slots
  WriteFile(folder.File("replay-test.log"), LogBytes(std::vector<TUsageLogRecord>(records, Free(1))));
  mm.Clear();
  const TMemorySample before = SampleMemory();
  std::unique_ptr<TTestReplay> replay(static_cast<TTestReplay*>(descriptor.Create()));
  const TMemorySample after = SampleMemory();
  ASSERT_EQ(replay->PointerTable.Length(), records);
  const std::uint64_t tableKB = records * sizeof(void*) / 1024;
  const std::uint64_t logKB = static_cast<std::uint64_t>(replay->UsageLog.Length()) / 1024;
  EXPECT_GE(after.AddressSpaceKB - before.AddressSpaceKB, tableKB);
  EXPECT_LT(after.ResidentKB - before.ResidentKB, logKB + tableKB / 4);
  // The log's block is the only one that large.
  const NativeUInt logBytes = static_cast<NativeUInt>(replay->UsageLog.Length());
  for (const TMMCall& call : mm.Calls()) EXPECT_TRUE(call.Size < records * sizeof(void*) || call.Size >= logBytes);
  EXPECT_EQ(replay->PointerTable[0], nullptr);
  EXPECT_EQ(replay->PointerTable[records - 1], nullptr);
}

TEST_F(ReplayBenchmark, RecordKindsFollowTheIndexes) {
  // A free of a null slot; a reallocation of null slot 3 allocates; a reallocation of a
  // held block resizes it; an allocation over a held block leaves that block allocated.
  auto replay = Create(LogBytes({Free(1), Realloc(3, 100), Realloc(3, 200), Alloc(0, 10, 3), Alloc(0, 20, 3)}));
  // Taken after construction, so the log and the slot table held by the replay are not mistaken
  // for blocks the pass left behind.
  const std::size_t heldByReplay = mm.LiveCount();
  replay->RunBenchmark();
  const std::vector<TMMCall> calls = mm.Calls();
  ASSERT_EQ(Shapes(calls), (std::vector<TCallShape>{{TMMCallKind::Allocate, 100},
                                                     {TMMCallKind::Resize, 200},
                                                     {TMMCallKind::Allocate, 10},
                                                     {TMMCallKind::Allocate, 20},
                                                     {TMMCallKind::Free, 0},
                                                     {TMMCallKind::Free, 0}}));
  EXPECT_EQ(calls[1].In, calls[0].Out);
  // The final freeing goes in slot order: slot 0 (the second block), then slot 3.
  EXPECT_EQ(calls[4].In, calls[3].Out);
  // Slot 3 holds the address returned by the resize, which may differ from the one first
  // allocated, so the free is compared with the second call's Out.
  EXPECT_EQ(calls[5].In, calls[1].Out);
  EXPECT_EQ(mm.LiveCount(), heldByReplay + 1);  // the overwritten 10-byte block
  // The pass nulls the slots it frees. A stale address left here would make the next pass resize
  // or free a block that is already gone.
  for (void* slot : {replay->PointerTable[0], replay->PointerTable[3]}) EXPECT_EQ(slot, nullptr);
}

namespace {

// Keeps what the pass wrote into every block of a watched size.
class TTouchWatcher : public TLiveBlockMemoryManager {
 public:
  // Runs while the block is still readable, which is the last chance to see what the pass wrote.
  // Each matching free replaces Written, so a test log should free just one block of the watched
  // size.
  void BeforeFree(void* block, NativeUInt size) override {
    if (size == Watched) Written = WrittenOffsets(block, size);
  }
  NativeUInt Watched = 0;
  std::vector<NativeUInt> Written;
};

}  // namespace

TEST(ReplayTouch, WritesEveryPageAndTheLastByte) {
  struct TCase {
    std::vector<TUsageLogRecord> Records;
    NativeUInt Size;
    std::vector<NativeUInt> Offsets;
  };
  // A touched block is written at offset 0, at each further multiple of 4096 inside it and at its
  // last byte. For 10000 bytes that gives 0, 4096, 8192 and 9999. For 4097 bytes the last byte is
  // itself a multiple, so 4096 appears once, and for 1 byte offset 0 is both first and last.
  const TCase cases[] = {
      {{Alloc(0, 1, 1)}, 1, {0}},
      {{Alloc(0, 4096, 1)}, 4096, {0, 4095}},
      {{Alloc(0, 4097, 1)}, 4097, {0, 4096}},
      {{Alloc(0, 10000, 1)}, 10000, {0, 4096, 8192, 9999}},
      // A reallocation touches the resized block; the first block's bytes 0 and 9 move with it.
      {{Alloc(0, 10, 1), Realloc(0, 5000)}, 5000, {0, 9, 4096, 4999}},
  };
  TNoSettlePause noPause;
  TScratchFolder folder{true};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Size);
    WriteLog(folder.File("replay-test.log"), c.Records);
    TTouchWatcher mm;
    // Size is the block's size when it is freed. In the reallocation case that is 5000, not the 10
    // bytes first allocated.
    mm.Watched = c.Size;
    TTestReplayClass descriptor;
    std::unique_ptr<TQuillbarDEVazezmark> replay(descriptor.Create());
    replay->RunBenchmark();
    EXPECT_EQ(mm.Written, c.Offsets);
  }
}

namespace {

// Notes, at every usage sample, how many allocations the run has made.
class TSampleWatcher;
// The two classes refer to each other: this descriptor needs the replay's name as a template
// argument, hence the forward declaration above. Two passes are the fewest that show whether
// sampling starts again with each pass.
class TSampleWatcherClass : public TBenchmarkClassOf<TSampleWatcher, TReplayBenchmarkClass> {
 public:
  std::int32_t GetPlaybackCount() const override { return 2; }
};

class TSampleWatcher : public TTestReplay {
 public:
  using TTestReplay::TTestReplay;
  // The replay asks for its baseline whenever it samples usage, which makes this override a probe
  // of the sampling moments. Recorder stays null until the test sets it, so earlier calls leave no
  // entry.
  std::int32_t GetUsageBaseline() override {
    if (Recorder != nullptr) AllocationsAtSample.push_back(Recorder->Count(TMMCallKind::Allocate));
    return TTestReplay::GetUsageBaseline();
  }
  TRecordingMemoryManager* Recorder = nullptr;
  std::vector<std::size_t> AllocationsAtSample;
};

}  // namespace

// Every record allocates once, so the allocation count tells how many records have been played.
// The first pass samples at 1, 1025 and 2049. The second starts from 2049 and samples at 2049 + 1
// = 2050, 2049 + 1025 = 3074 and 2049 + 2049 = 4098. An extra allocation by the replay itself
// between records would shift these numbers.
TEST_F(ReplayBenchmark, SamplesAfterRecordsZero1024And2048InEveryPass) {
  std::vector<TUsageLogRecord> records;
  // 2049 records are the fewest that include record 2048, the third sampling point.
  for (std::int32_t i = 0; i < 2049; ++i) records.push_back(Alloc(i, 8, i + 1));
  WriteLog(folder.File("replay-test.log"), records);
  TSampleWatcherClass watcherClass;
  std::unique_ptr<TSampleWatcher> replay(static_cast<TSampleWatcher*>(watcherClass.Create()));
  mm.Clear();
  replay->Recorder = &mm;
  replay->RunBenchmark();
  EXPECT_EQ(replay->AllocationsAtSample, (std::vector<std::size_t>{1, 1025, 2049, 2050, 3074, 4098}));
}

TEST_F(ReplayBenchmark, BaselineHoldsTheLogAndTheSlotTable) {
  std::vector<TUsageLogRecord> records;
  for (std::int32_t i = 0; i < 100000; ++i) records.push_back(Alloc(i, 1, 0));
  auto replay = Create(LogBytes(records));
  ASSERT_TRUE(replay->CanRun);
  // 100000 records of 12 bytes are 1200000 bytes. With 8-byte pointers the slots add 800000, and
  // 2000000 / 1024 gives 1953 KB. The sum is divided once: rounding each part down first would
  // give 1171 + 781 = 1952.
  const std::uint32_t length = 1200000, slots = 100000;
  EXPECT_EQ(replay->GetUsageBaseline(),
            StartupUsageKB + static_cast<std::int32_t>((length + sizeof(void*) * slots) / 1024));
  // Without a log neither part contributes, and only the startup usage remains.
  std::filesystem::remove(folder.File("replay-test.log"));
  std::unique_ptr<TQuillbarDEVazezmark> withoutLog(descriptor.Create());
  EXPECT_EQ(withoutLog->GetUsageBaseline(), StartupUsageKB);
}

TEST_F(ReplayBenchmark, ReservationsSystemPlaysFiftyPassesAndLeavesNothingAllocated) {
  // Size 777 occurs once, so its allocations count the passes. The log frees only slot 0 itself.
  // Slots 1, 2 and 4 still hold blocks after the last record, slot 4 because a reallocation of a
  // null slot allocates, and the end of the pass has to free them.
  WriteLog(folder.File("Reservations_System_MMUsage.log"),
           {Alloc(0, 777, 1), Alloc(1, 40, 0), Realloc(1, 5000), Alloc(2, 64, 0), Free(0), Realloc(4, 33)});
  std::unique_ptr<TReplayBenchmark> replay(
      static_cast<TReplayBenchmark*>(TReservationsSystemBenchmark::Class().Create()));
  ASSERT_TRUE(replay->CanRun);
  mm.Clear();
  const std::size_t heldByReplay = mm.LiveCount();
  replay->RunBenchmark();
  std::size_t marked = 0;
  // The comparison adds 1 for a matching call and 0 for any other.
  for (const TMMCall& call : mm.Calls()) marked += call.Kind == TMMCallKind::Allocate && call.Size == 777;
  EXPECT_EQ(marked, 50u);
  EXPECT_EQ(mm.LiveCount(), heldByReplay);
  for (NativeInt i = 0; i < replay->PointerTable.Length(); ++i) EXPECT_EQ(replay->PointerTable[i], nullptr);
}

namespace {

// Refuses the allocation of one size.
class TRefusingMemoryManager : public TLiveBlockMemoryManager {
 public:
  // A refused request is still recorded as an allocation call, though no block comes of it. Tests
  // that count calls have to include it.
  void* DoAllocate(NativeUInt size) override {
    return size == Refused ? nullptr : TLiveBlockMemoryManager::DoAllocate(size);
  }
  NativeUInt Refused = 0;
};

}  // namespace

TEST(ReplayFailure, OutOfMemoryEndsThePassAndFreesItsBlocks) {
  TNoSettlePause noPause;
  TScratchFolder folder{true};
  // Records 0 and 1 get their blocks, record 2 is refused, and record 3 is never played. That
  // makes three allocation calls, and two frees for the blocks of 100 and 200 bytes.
  WriteLog(folder.File("replay-test.log"), {Alloc(0, 100, 1), Alloc(1, 200, 0), Alloc(2, 999, 0), Alloc(3, 50, 0)});
  TRefusingMemoryManager mm;
  mm.Refused = 999;
  TTestReplayClass descriptor;
  std::unique_ptr<TTestReplay> replay(static_cast<TTestReplay*>(descriptor.Create()));
  // Read before the run, since the blocks held by the replay itself outlive the exception and must
  // not count as leaked.
  const std::size_t heldByReplay = mm.LiveCount();
  mm.Clear();
  EXPECT_THROW(replay->RunBenchmark(), EOutOfMemory);
  EXPECT_EQ(mm.LiveCount(), heldByReplay);
  EXPECT_EQ(mm.Count(TMMCallKind::Allocate), 3u);  // 100, 200, and the refused 999
  EXPECT_EQ(mm.Count(TMMCallKind::Free), 2u);
}

TEST(ReplayNames, ClassLevelAnswersOfTheSingleThreadReplays) {
  struct TCase {
    const TBenchmarkClass& Class;
    const char* Name;
    bool Default;
    std::int32_t Passes;
  };
  const TCase cases[] = {
      {TReservationsSystemBenchmark::Class(), "Replay: Reservations System", true, 50},
      {TXMLParserBenchmark::Class(), "Replay: XML Parser", true, 15},
      {TDocumentClassificationBenchmark::Class(), "Replay: Document Classification", true, 30},
      {TReplayBenchmark::Class(), "Usage Replay Benchmark", false, 1},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // The cast to a reference throws if a class is not a replay class, which ends the test instead
    // of comparing the wrong answers.
    const auto& replayClass = dynamic_cast<const TReplayBenchmarkClass&>(c.Class);
    EXPECT_EQ(replayClass.GetBenchmarkName(), c.Name);
    EXPECT_EQ(replayClass.IsDefaultBenchmark(), c.Default);
    EXPECT_EQ(replayClass.GetPlaybackCount(), c.Passes);
    EXPECT_EQ(replayClass.GetCategory(), bmSingleThreadReplay);
    EXPECT_EQ(replayClass.GetSpeedWeight(), 0.5);
  }
  EXPECT_NE(TXMLParserBenchmark::Class().GetBenchmarkDescription().find("and building  a complete DOM"),
            std::string::npos);
  const std::string generic = TReplayBenchmark::Class().GetBenchmarkDescription();
  // Lines are separated, not ended, by CR LF, so the count starts at 1 and six separators give
  // seven lines. The search resumes 2 characters on, past the separator just found.
  std::size_t lines = 1;
  for (std::size_t at = generic.find("\r\n"); at != std::string::npos; at = generic.find("\r\n", at + 2)) ++lines;
  EXPECT_EQ(lines, 7u);
  // The separators on both sides make this match a whole line, not a part of a longer one.
  EXPECT_NE(generic.find("\r\n3) Copy the .log into the V&U folder.\r\n"), std::string::npos);
  EXPECT_NE(generic.find("\r\n5) Select this benchmark and run it.\r\n"), std::string::npos);
  EXPECT_NE(generic.find("LD_PRELOAD="), std::string::npos);
}

TEST(GenericReplay, MissingLogFailsConstructionWithItsMessage) {
  TNoSettlePause noPause;
  TScratchFolder folder{true};
  try {
    delete TReplayBenchmark::Class().Create();
    FAIL() << "construction succeeded";
  } catch (const EQuillbarError& e) {
    EXPECT_EQ(std::string(e.what()), "The file MMUsage.log could not be found in the program's folder (" +
                                         ProgramFolder() + "), the current folder or the folders of PATH");
  }
}

// A pipe or a folder of the log's name is named as such, not passed over as missing.
TEST(GenericReplay, ALogThatIsNotARegularFileIsNamed) {
  TNoSettlePause noPause;
  for (const bool pipe : {true, false}) {
    SCOPED_TRACE(pipe ? "pipe" : "folder");
    TScratchFolder folder{true};
    const std::string log = folder.File("MMUsage.log");
    ASSERT_EQ(pipe ? mkfifo(log.c_str(), 0600) : mkdir(log.c_str(), 0700), 0);
    try {
      delete TReplayBenchmark::Class().Create();
      FAIL() << "construction succeeded";
    } catch (const EQuillbarError& e) {
      EXPECT_NE(std::string(e.what()).find("\nMMUsage.log is not a regular file"), std::string::npos) << e.what();
    }
  }
}

TEST(GenericReplay, FindsTheLogInTheCurrentFolderInEitherSpelling) {
  TNoSettlePause noPause;
  for (const char* name : {"MMUsage.Log", "MMUsage.log"}) {
    SCOPED_TRACE(name);
    // A new folder for each spelling, so that the file of the first round cannot satisfy the
    // search of the second.
    TScratchFolder folder{true};
    WriteLog(folder.File(name), {Alloc(0, 10, 1), Free(0)});
    std::unique_ptr<TReplayBenchmark> replay(static_cast<TReplayBenchmark*>(TReplayBenchmark::Class().Create()));
    EXPECT_TRUE(replay->CanRun);
    EXPECT_EQ(replay->PointerTable.Length(), 2);
  }
}

namespace {

// BadRecord counts from 0, and Problem is the exact text expected between the parentheses of the
// skip reason.
struct TRefusedCase {
  const char* Name;
  std::vector<TUsageLogRecord> Records;
  NativeInt BadRecord;
  const char* Problem;
};

void PrintTo(const TRefusedCase& c, std::ostream* os) { *os << c.Name; }

class RefusedLog : public ::testing::TestWithParam<TRefusedCase> {};

}  // namespace

TEST_P(RefusedLog, IsSkippedAndTheReasonFollowsTheSkippedLine) {
  const TRefusedCase& c = GetParam();
  TNoSettlePause noPause;
  TScratchFolder folder{true};
  WriteLog(folder.File("replay-test.log"), c.Records);
  TTestReplayClass descriptor;
  {
    // The block ends this replay before RunSingleBenchmark creates its own. A refused log is
    // dropped entirely: no bytes are kept and no slot table is made.
    std::unique_ptr<TTestReplay> replay(static_cast<TTestReplay*>(descriptor.Create()));
    EXPECT_FALSE(replay->CanRun);
    EXPECT_TRUE(replay->UsageLog.Empty());
    EXPECT_EQ(replay->PointerTable.Length(), 0);
  }
  TCollectingRunHost host;
  RunSingleBenchmark(descriptor, host);
  // Fatal on purpose, because the next lines index both entries.
  ASSERT_EQ(host.Lines.size(), 2u);
  EXPECT_EQ(host.Lines[0], "Test replay: Skipped");
  EXPECT_EQ(host.Lines[1], "replay-test.log: record " + std::to_string(c.BadRecord) +
                               " is outside the usage-log format (" + c.Problem + "); the log is not played");
  EXPECT_TRUE(host.Records.empty());
}

INSTANTIATE_TEST_SUITE_P(
    OutsideTheFormat, RefusedLog,
    ::testing::Values(
        TRefusedCase{"FreeBeyondTheSlots", {Alloc(0, 8, 1), Free(2)}, 1, "OldIndex 2 lies outside the slots 0 .. 1"},
        TRefusedCase{"FreeOfANegativeSlot", {Free(-1)}, 0, "OldIndex -1 lies outside the slots 0 .. 0"},
        TRefusedCase{"AllocationBeyondTheSlots", {Alloc(0, 8, 1), Alloc(2, 8, 0)}, 1,
                     "NewIndex 2 lies outside the slots 0 .. 1"},
        TRefusedCase{"ReallocationBeyondTheSlots", {Realloc(5, 8)}, 0, "NewIndex 5 lies outside the slots 0 .. 0"},
        TRefusedCase{"AllocationOfNothing", {Alloc(0, 8, 1), Alloc(1, 0, 0)}, 1, "Size 0 is below 1"},
        TRefusedCase{"ReallocationToANegativeSize", {Realloc(0, -5)}, 0, "Size -5 is below 1"}));

TEST(ReplayFormat, AnAllocationDoesNotReadItsOldIndex) {
  TNoSettlePause noPause;
  TScratchFolder folder{true};
  // Both old indexes lie outside the slots 0 .. 1, yet the log is accepted. The same values in a
  // free would be refused.
  WriteLog(folder.File("replay-test.log"), {Alloc(0, 8, 12345), Alloc(1, 8, -7)});
  TTestReplayClass descriptor;
  std::unique_ptr<TQuillbarDEVazezmark> replay(descriptor.Create());
  EXPECT_TRUE(replay->CanRun);
}

TEST(ReplayLoad, AHugeLogIsSkippedWithTheReason) {
  TNoSettlePause noPause;
  TScratchFolder folder{true};
  const std::string path = folder.File("replay-test.log");
  WriteFile(path, "");
  // Extending the empty file sets its length without writing the data. The cast widens the limit
  // before 1 is added, so the sum cannot overflow a narrower type.
  std::filesystem::resize_file(path, static_cast<std::uintmax_t>(MaximumUsageLogBytes) + 1);  // sparse
  TUsageLogLoad load;
  EXPECT_TRUE(LoadUsageLog("replay-test.log", &load).Empty());
  EXPECT_EQ(load.Status, TUsageLogStatus::TooLarge);
  TTestReplayClass descriptor;
  std::unique_ptr<TQuillbarDEVazezmark> replay(descriptor.Create());
  EXPECT_FALSE(replay->CanRun);
  // The message from loading the log directly is also the replay's skip reason, so both routes
  // report the same text.
  EXPECT_EQ(replay->SkipReason, load.Message);
  EXPECT_NE(load.Message.find("is too large: 2147483638 bytes"), std::string::npos);
}

TEST(ReplayLoad, ALogThatCannotBeReadWholeIsSkippedWithTheReason) {
  // A kernel attribute file claims 4096 bytes and delivers fewer.
  const char* shortFile = "/sys/kernel/mm/transparent_hugepage/enabled";
  if (!std::filesystem::is_regular_file(shortFile)) GTEST_SKIP() << shortFile << " is not available";
  TNoSettlePause noPause;
  TScratchFolder folder{true};
  // The link gives the kernel file the name the replay looks for, so the ordinary search finds it.
  std::filesystem::create_symlink(shortFile, folder.File("replay-test.log"));
  TUsageLogLoad load;
  EXPECT_TRUE(LoadUsageLog("replay-test.log", &load).Empty());
  EXPECT_EQ(load.Status, TUsageLogStatus::Unreadable);
  EXPECT_EQ(load.Message, "replay-test.log could not be read: the read ended early");
  TTestReplayClass descriptor;
  std::unique_ptr<TQuillbarDEVazezmark> replay(descriptor.Create());
  EXPECT_FALSE(replay->CanRun);
  EXPECT_EQ(replay->SkipReason, load.Message);
}

TEST(ReplayConstruction, PausesAfterLoadingAsTheSettingSays) {
  TScratchFolder folder{true};
  ASSERT_EQ(ReplaySettlePauseMs, 2000u);
  const struct {
    std::optional<std::string> Setting;
    std::vector<std::uint32_t> Slept;
  } cases[] = {{std::nullopt, {2000}}, {"full", {2000}}, {"short", {100}}, {"none", {}}};
  for (const auto& c : cases) {
    TCountedSettlePauses pauses(c.Setting);
    TTestReplayClass descriptor;
    delete descriptor.Create();  // no log: the pause still happens
    EXPECT_EQ(pauses.Slept(), c.Slept) << c.Setting.value_or("unset");
  }
}

TEST(ErrorMessages, GoToStandardErrorUntilAHandlerIsSet) {
  // Static, so the handler below can use it without a capture. It outlives a single run of the
  // test, hence the clear.
  static std::vector<std::string> shown;
  shown.clear();
  testing::internal::CaptureStderr();
  ShowErrorMessage("first");
  const TShowErrorMessage previous = SetShowErrorMessage([](const std::string& text) { shown.push_back(text); });
  ShowErrorMessage("second");
  // A null handler brings back the output to standard error, so "third" is captured again while
  // "second" went only to the handler.
  SetShowErrorMessage(nullptr);
  ShowErrorMessage("third");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "first\nthird\n");
  EXPECT_EQ(shown, std::vector<std::string>{"second"});
  // Puts back whatever handler was set before the test, so the others are not affected.
  SetShowErrorMessage(previous);
}
