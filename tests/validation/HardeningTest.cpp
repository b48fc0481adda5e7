// The hardening checks: what each child's end means, the outcomes the real builds give
// for the faults whose answer is known, the time limit, and a run that leaves the
// results file and the challenge XML as they were.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "framework/BuildNames.h"
#include "platform/AddressSpace.h"
#include "results/ChallengeXml.h"
#include "tests/support/TestSupport.h"
#include "tests/validation/FaultInjection.h"
#include "validation/HardeningChecks.h"

namespace {

const THardeningCheck& Check(const std::string& name) {
  const THardeningCheck* check = FindHardeningCheck(name);
  if (check == nullptr) throw std::runtime_error("no check " + name);
  return *check;
}

// A check's child of the real executable of the manager, under the default budget.
THardeningResult RunOne(const std::vector<std::string>& command, const std::string& name, std::size_t size,
                        std::uint32_t timeLimitMs = HardeningChildTimeLimitMs) {
  return RunHardeningCheck(command, Check(name), size, DefaultAddressSpaceBudget(), timeLimitMs);
}

std::string ReadTextFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::string> ChildOf(const std::string& manager) { return {Executable(manager), HardeningChildOption}; }

// A segmentation fault is a crash, never the manager's refusal; an abort after the
// fault is, with its first line; a child that reached its end was not caught.
TEST(HardeningOutcome, EachEndOfTheChildHasItsOutcome) {
  struct TCase {
    TProcessOutcome Process;
    bool Measures;
    THardeningOutcome Outcome;
    std::string Message;
  };
  const std::vector<TCase> cases = {
      {{false, -1, SIGABRT, "free(): double free detected in tcache 2\n"}, false, THardeningOutcome::Stopped,
       "free(): double free detected in tcache 2"},
      {{false, 1, 0, "Scudo ERROR: invalid chunk state\nmore\n"}, false, THardeningOutcome::Stopped,
       "Scudo ERROR: invalid chunk state"},
      {{false, -1, SIGSEGV, ""}, false, THardeningOutcome::Crashed, ""},
      {{false, -1, SIGBUS, "a line\n"}, false, THardeningOutcome::Crashed, ""},
      {{false, 0, 0, "reached-end\n"}, false, THardeningOutcome::NotCaught, ""},
      {{true, -1, SIGKILL, ""}, false, THardeningOutcome::TimedOut, ""},
      {{false, 0, 0, "figure cleared\n"}, true, THardeningOutcome::Measured, "cleared"},
      {{false, -1, SIGSEGV, ""}, true, THardeningOutcome::Crashed, ""},
  };
  for (const TCase& c : cases) {
    THardeningCheck check = Check("Double free, immediate");
    check.Measures = c.Measures;
    const THardeningResult r = InterpretHardeningChild(check, 8, c.Process);
    EXPECT_EQ(HardeningOutcomeName(r.Outcome), std::string(HardeningOutcomeName(c.Outcome))) << c.Process.Output;
    EXPECT_EQ(r.Message, c.Message);
  }
}

struct TKnownCase {
  std::string Manager;
  std::string Check;
  std::size_t Size;
  std::vector<THardeningOutcome> Allowed;
  std::string Message;  // the start of the manager's message, where it is known
};

void PrintTo(const TKnownCase& c, std::ostream* out) { *out << c.Manager << ": " << c.Check << " at " << c.Size; }

class KnownHardeningOutcome : public testing::TestWithParam<TKnownCase> {};

TEST_P(KnownHardeningOutcome, IsWhatTheManagerDoes) {
  const TKnownCase& c = GetParam();
  const std::vector<std::string> managers = Managers();
  if (std::find(managers.begin(), managers.end(), c.Manager) == managers.end()) GTEST_SKIP() << c.Manager;
  const THardeningResult r = RunOne(ChildOf(c.Manager), c.Check, c.Size);
  EXPECT_NE(std::find(c.Allowed.begin(), c.Allowed.end(), r.Outcome), c.Allowed.end())
      << FormatHardeningLine(r);
  EXPECT_EQ(r.Message.rfind(c.Message, 0), 0u) << FormatHardeningLine(r);
}

using O = THardeningOutcome;
INSTANTIATE_TEST_SUITE_P(
    Builds, KnownHardeningOutcome,
    testing::Values(
        TKnownCase{"glibc", "Double free, immediate", 8, {O::Stopped}, "free(): double free detected in tcache 2"},
        TKnownCase{"glibc", "Double free, immediate", 4096, {O::Stopped}, "double free or corruption"},
        TKnownCase{"glibc", "Double free, after another free", 8, {O::Stopped}, "free(): double free detected"},
        TKnownCase{"glibc", "Double free, after another free", 4096, {O::Stopped}, "double free or corruption"},
        TKnownCase{"glibc", "Overflow by 1 byte", 8, {O::NotCaught}, ""},
        TKnownCase{"jemalloc", "Double free, immediate", 8, {O::NotCaught}, ""}),
    [](const auto& info) {
      std::string name = info.param.Manager + "_" + info.param.Check + "_" + std::to_string(info.param.Size);
      for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
      return name;
    });

// A page written past a 256 KiB block of glibc (a mapping of its own, which ends 4080
// bytes after the block) runs 16 bytes into the next mapping: a crash, never a
// refusal, unless that mapping happens to be writable (by where address-space
// randomisation put it, in a third to a half of the starts on a busy machine), when
// nothing notices. Up to 40 starts, until one crashes.
TEST(HardeningOutcome, APageWrittenPastAMappedGlibcBlockCrashes) {
  int crashed = 0, starts = 0;
  while (crashed == 0 && starts < 40) {
    const THardeningResult r = RunOne(ChildOf("glibc"), "Overflow by a page", 256 * 1024);
    ++starts;
    EXPECT_NE(r.Outcome, THardeningOutcome::Stopped) << FormatHardeningLine(r);
    crashed += r.Outcome == THardeningOutcome::Crashed;
  }
  EXPECT_GE(crashed, 1) << "no crash in " << starts << " starts";
}

// A free that never returns ends by the time limit as "timed out", which the default
// keeps well within 30 s.
TEST(HardeningTimeLimit, AHangingCheckTimesOut) {
  EXPECT_LE(HardeningChildTimeLimitMs, 30000u);
  const auto start = std::chrono::steady_clock::now();
  const THardeningResult r =
      RunOne(UnderFault("hang-on-double-free", ChildOf("glibc")), "Double free, immediate", 8, 1500);
  EXPECT_EQ(r.Outcome, THardeningOutcome::TimedOut) << FormatHardeningLine(r);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  // The same check without the fault is stopped, not timed out.
  EXPECT_EQ(RunOne(UnderFault("none", ChildOf("glibc")), "Double free, immediate", 8, 1500).Outcome,
            THardeningOutcome::Stopped);
}

// A placement check puts the figures of its 20 starts together.
TEST(HardeningPlacement, TwentyStartsGiveTheDistancesAndAddresses) {
  const THardeningResult r = RunOne(ChildOf("glibc"), "Placement of consecutive small blocks", 0);
  ASSERT_EQ(r.Outcome, THardeningOutcome::Measured) << FormatHardeningLine(r);
  // glibc's distance is the same in every start (which one depends on the heap's start-up history).
  EXPECT_EQ(r.Message.rfind("1 distinct distance between consecutive 16-byte blocks (", 0), 0u)
      << r.Message;
  EXPECT_NE(r.Message.find(" over 20 starts"), std::string::npos) << r.Message;
}

// The whole list on the console: one line per check and size, the summary, exit code
// 0; the results file and the challenge XML byte for byte as they were; JSON on request.
TEST(HardeningList, RunsOnTheConsoleAndWritesNoFile) {
  TScratchFolder scratch;
  const std::string program = scratch.CopyExecutable(ManagerExecutable("glibc"));
  const std::string results = scratch.File("DEVazez_" + std::string(CompilerName) + ".csv");
  const std::string xml = scratch.File(ChallengeXmlFileName);
  std::ofstream(results) << "kept \"as\" it is\n";
  std::ofstream(xml) << "<kept/>\n";
  const auto before = std::filesystem::last_write_time(results);
  const TChildResult r = RunChild({program, "--hardening"}, {}, scratch.Path());
  EXPECT_EQ(r.ExitCode, 0) << r.Stderr;
  std::size_t expectedLines = 2;
  for (const THardeningCheck& check : HardeningChecks()) expectedLines += check.Sizes.size();
  EXPECT_EQ(static_cast<std::size_t>(std::count(r.Stdout.begin(), r.Stdout.end(), '\n')), expectedLines) << r.Stdout;
  EXPECT_NE(r.Stdout.find("glibc-2.36: stopped "), std::string::npos) << r.Stdout;
  EXPECT_EQ(ReadTextFile(results), "kept \"as\" it is\n");
  EXPECT_EQ(ReadTextFile(xml), "<kept/>\n");
  EXPECT_EQ(std::filesystem::last_write_time(results), before);
  EXPECT_EQ(RunChild({program, "--hardening", "--csv"}).ExitCode, 2);
}

TEST(HardeningList, JsonHoldsEveryFieldWithItsEscapes) {
  THardeningResult stopped{"Double free, immediate", 8, THardeningOutcome::Stopped, SIGABRT, -1, "said \"no\"\t"};
  THardeningResult notCaught{"Overflow by 1 byte", 4096, THardeningOutcome::NotCaught, 0, 0, ""};
  EXPECT_EQ(FormatHardeningJson({stopped, notCaught}),
            "[\n"
            "  {\"check\": \"Double free, immediate\", \"size\": 8, \"outcome\": \"stopped by the manager\", "
            "\"signal\": \"SIGABRT\", \"exitCode\": null, \"message\": \"said \\\"no\\\"\\u0009\"},\n"
            "  {\"check\": \"Overflow by 1 byte\", \"size\": 4096, \"outcome\": \"not caught\", \"signal\": null, "
            "\"exitCode\": 0, \"message\": \"\"}\n"
            "]\n");
  EXPECT_EQ(FormatHardeningSummary({stopped, notCaught}), "stopped 1 of 2, crashed 0, not caught 1, timed out 0");
  // A manager's own line may hold any bytes: the document stays UTF-8.
  const THardeningResult raw{"Double free, immediate", 8, THardeningOutcome::Stopped, SIGABRT, -1, "bad \xff\xc3 \xc3\xa9"};
  EXPECT_NE(FormatHardeningJson({raw}).find("\"message\": \"bad \\ufffd\\ufffd \xc3\xa9\"}"), std::string::npos)
      << FormatHardeningJson({raw});
}

}  // namespace
