// The recorded probe log played by a replay pass through the recording entry-point
// table: the pass repeats the probe's calls one for one, with the same sizes and
// the same blocks.
#include <gtest/gtest.h>

#include <memory>

#include "tests/recorder/ProbeScript.h"
#include "tests/recorder/ProcessRunner.h"
#include "tests/recorder/RecordedLog.h"
#include "tests/replay/ReplayTestSupport.h"

namespace {

namespace probe = quillbar::probe;

TMMCallKind callKindOf(TUsageLogRecordKind kind) {
  switch (kind) {
    case TUsageLogRecordKind::Allocation:
      return TMMCallKind::Allocate;
    case TUsageLogRecordKind::Reallocation:
      return TMMCallKind::Resize;
    case TUsageLogRecordKind::Free:
      break;
  }
  return TMMCallKind::Free;
}

// The log name of the test replay of ReplayTestSupport.h.
TEST(RecordedProbeReplay, PassRepeatsTheRecordedCallsOneForOne) {
  TNoSettlePause noPause;
  TScratchFolder folder(true);
  quillbar::recorder::test::RunOptions run;
  run.argv = {QB_RECORDER_PROBE};
  run.env = {std::string("LD_PRELOAD=") + QB_RECORDER_LIB, "QUILLBAR_RECORD_FILE=" + folder.File("replay-test.log")};
  run.outputFile = folder.File("probe.txt");
  ASSERT_EQ(quillbar::recorder::test::runProgram(run), 0);

  const std::vector<TUsageLogRecord> records = quillbar::recorder::test::readLog(folder.File("replay-test.log"));
  ASSERT_FALSE(records.empty());

  TLiveBlockMemoryManager mm;
  TTestReplayClass descriptor;
  std::unique_ptr<TTestReplay> replay(static_cast<TTestReplay*>(descriptor.Create()));
  ASSERT_TRUE(replay->CanRun);
  mm.Clear();
  const std::size_t liveBeforePass = mm.LiveCount();  // the replay's own log and slot table
  replay->PlayUsageLog();
  const std::vector<TMMCall> calls = mm.Calls();

  // Every record is one call of its kind and size; then the blocks still live are freed.
  ASSERT_GE(calls.size(), records.size());
  for (std::size_t k = 0; k < records.size(); ++k) {
    SCOPED_TRACE("record " + std::to_string(k));
    ASSERT_EQ(calls[k].Kind, callKindOf(RecordKind(records[k])));
    if (RecordKind(records[k]) != TUsageLogRecordKind::Free) {
      EXPECT_EQ(calls[k].Size, static_cast<NativeUInt>(records[k].Size));
    }
  }
  for (std::size_t k = records.size(); k < calls.size(); ++k) EXPECT_EQ(calls[k].Kind, TMMCallKind::Free);
  EXPECT_EQ(mm.LiveCount(), liveBeforePass);

  // Between the markers, the calls are the probe's script, block for block.
  std::size_t start = 0;
  while (start + 1 < records.size() &&
         !(RecordKind(records[start]) == TUsageLogRecordKind::Allocation && records[start].Size == probe::StartMarkerSize))
    ++start;
  ASSERT_LT(start + 1, records.size()) << "no start marker";
  const std::vector<probe::Expected> expected = probe::expectedRecords(static_cast<std::size_t>(getpagesize()));
  ASSERT_LE(start + 2 + expected.size() + 2, calls.size());
  void* blocks[probe::BlockCount] = {};
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE("script record " + std::to_string(i));
    const probe::Expected& e = expected[i];
    const TMMCall& call = calls[start + 2 + i];
    switch (e.kind) {
      case probe::Kind::Alloc:
        ASSERT_EQ(call.Kind, TMMCallKind::Allocate);
        EXPECT_EQ(call.Size, static_cast<NativeUInt>(e.size));
        blocks[e.block] = call.Out;
        break;
      case probe::Kind::Realloc:
        ASSERT_EQ(call.Kind, TMMCallKind::Resize);
        EXPECT_EQ(call.Size, static_cast<NativeUInt>(e.size));
        EXPECT_EQ(call.In, blocks[e.block]);
        blocks[e.block] = call.Out;
        break;
      case probe::Kind::Free:
        ASSERT_EQ(call.Kind, TMMCallKind::Free);
        EXPECT_EQ(call.In, blocks[e.block]);
        blocks[e.block] = nullptr;
        break;
    }
  }
  const TMMCall& endMarker = calls[start + 2 + expected.size()];
  EXPECT_EQ(endMarker.Kind, TMMCallKind::Allocate);
  EXPECT_EQ(endMarker.Size, static_cast<NativeUInt>(probe::EndMarkerSize));
}

}  // namespace
