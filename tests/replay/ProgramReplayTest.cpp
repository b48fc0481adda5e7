// The replay of a user's own program: found by its name outside the registry, playing
// logs/NAME.log with exactly the recorded calls, names that cannot name a log refused.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "benchmarks/replay/ProgramReplayUnit.h"
#include "tests/replay/ReplayTestSupport.h"

namespace {

// A program's log in the logs folder, removed at the end.
class ProgramReplay : public ::testing::Test {
 protected:
  ProgramReplay() { std::filesystem::create_directories(ProgramLogsFolder()); }
  ~ProgramReplay() override { std::filesystem::remove(ProgramLogFile(Name)); }
  const std::string Name = "replay-test-" + std::to_string(::getpid());
  TNoSettlePause noPause;
  TLiveBlockMemoryManager mm;
};

TEST_F(ProgramReplay, PlaysItsOwnLogWithExactlyTheRecordedCalls) {
  WriteLog(ProgramLogFile(Name), {Alloc(0, 777), Alloc(1, 40), Realloc(1, 5000), Free(0), Alloc(2, 64), Free(2)});
  const TBenchmarkClass* found = FindBenchmarkClass("Usage Replay: " + Name);
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found, FindBenchmarkClass("Usage Replay: " + Name)) << "one class per name";
  EXPECT_EQ(found->GetBenchmarkName(), "Usage Replay: " + Name);
  EXPECT_FALSE(found->IsDefaultBenchmark()) << "outside the default batch";
  EXPECT_EQ(found->GetCategory(), bmSingleThreadReplay);
  EXPECT_LT(FindBenchmarkByName(found->GetBenchmarkName()), 0) << "not in the registry";

  std::unique_ptr<TReplayBenchmark> replay(static_cast<TReplayBenchmark*>(found->Create()));
  ASSERT_TRUE(replay->CanRun) << replay->SkipReason;
  mm.Clear();
  replay->RunBenchmark();
  std::vector<std::pair<TMMCallKind, NativeUInt>> shapes;
  for (const TMMCall& call : mm.Calls()) shapes.emplace_back(call.Kind, call.Size);
  // The log's calls, then the block of slot 1 that the log leaves, freed at the end.
  EXPECT_EQ(shapes, (std::vector<std::pair<TMMCallKind, NativeUInt>>{{TMMCallKind::Allocate, 777},
                                                                      {TMMCallKind::Allocate, 40},
                                                                      {TMMCallKind::Resize, 5000},
                                                                      {TMMCallKind::Free, 0},
                                                                      {TMMCallKind::Allocate, 64},
                                                                      {TMMCallKind::Free, 0},
                                                                      {TMMCallKind::Free, 0}}));
}

TEST_F(ProgramReplay, AMissingLogIsSkippedWithHowToRecordIt) {
  std::unique_ptr<TQuillbarDEVazezmark> replay(FindBenchmarkClass("Usage Replay: " + Name)->Create());
  EXPECT_FALSE(replay->CanRun);
  EXPECT_NE(replay->SkipReason.find("No log " + ProgramLogFile(Name) + "; --compare-program"), std::string::npos)
      << replay->SkipReason;
}

TEST(ProgramReplayNames, NamesThatCannotNameALogFindNothing) {
  for (const char* name : {"", ".hidden", "a/b", "../up", "a b", "x\n"}) {
    EXPECT_FALSE(ProgramNameProblem(name).empty()) << name;
    EXPECT_EQ(FindBenchmarkClass(std::string("Usage Replay: ") + name), nullptr) << name;
  }
  EXPECT_EQ(ProgramNameProblem("app.py"), "");
  EXPECT_EQ(ProgramNameProblem(std::string(65, 'a')), "the name is longer than 64 characters");
  EXPECT_EQ(FindBenchmarkClass("Replay of app.py"), nullptr);
}

}  // namespace
