// The batch switches: which one is present, and the order in which they decide.
#include <gtest/gtest.h>

#include <algorithm>

#include "ui/BatchSwitches.h"

namespace {

// Written as a braced list in this order: the arguments, without a program name, then the three
// values read from them. gtest prints a failing case through PrintTo below, which it finds because
// both stand in the same namespace.
struct TSwitchCase {
  std::vector<std::string> Args;
  bool SmokeTest;
  bool ClearResults;
  TBatchAction Action;
};

// The switches, as a case's name.
void PrintTo(const TSwitchCase& c, std::ostream* os) {
  if (c.Args.empty()) *os << "no switches";
  for (std::size_t i = 0; i < c.Args.size(); ++i) *os << (i ? " " : "") << c.Args[i];
}

class BatchSwitches : public testing::TestWithParam<TSwitchCase> {};

TEST_P(BatchSwitches, ReadsTheSwitchesInOrder) {
  const TSwitchCase& c = GetParam();
  const TBatchSwitches s = ReadBatchSwitches(c.Args);
  EXPECT_EQ(s.SmokeTest, c.SmokeTest);
  EXPECT_EQ(s.ClearResults, c.ClearResults);
  EXPECT_EQ(s.Action, c.Action);
}

using A = TBatchAction;
// The cases fix which switch wins when several are given. A smoke test leaves the clearing and the
// action unset, whether it stands first or last; after it come -B, -V, -RV and -EV, so {-EV, -RV,
// -V} gives BothValidations and {-ev, /Rv} gives Validations. Clearing does not compete with -B:
// {/C, -B} sets both.
INSTANTIATE_TEST_SUITE_P(
    Cases, BatchSwitches,
    testing::Values(TSwitchCase{{}, false, false, A::None},
                    TSwitchCase{{"-B"}, false, false, A::Benchmarks},
                    TSwitchCase{{"-b"}, false, false, A::Benchmarks},
                    TSwitchCase{{"/B"}, false, false, A::Benchmarks},
                    TSwitchCase{{"/b"}, false, false, A::Benchmarks},
                    TSwitchCase{{"-Bx"}, false, false, A::None},
                    TSwitchCase{{"B"}, false, false, A::None},
                    TSwitchCase{{"--B"}, false, false, A::None},
                    TSwitchCase{{"-"}, false, false, A::None},
                    TSwitchCase{{"-V", "-B"}, false, false, A::Benchmarks},
                    TSwitchCase{{"-B", "-V"}, false, false, A::Benchmarks},
                    TSwitchCase{{"-EV", "-RV", "-V"}, false, false, A::BothValidations},
                    TSwitchCase{{"-ev", "/Rv"}, false, false, A::Validations},
                    TSwitchCase{{"/eV"}, false, false, A::ExtraValidations},
                    TSwitchCase{{"-c"}, false, true, A::None},
                    TSwitchCase{{"/C", "-B"}, false, true, A::Benchmarks},
                    TSwitchCase{{"-smoketest", "-C", "-B"}, true, false, A::None},
                    TSwitchCase{{"-B", "/SMOKETEST"}, true, false, A::None},
                    TSwitchCase{{"unknown", "-x", "/"}, false, false, A::None}));

struct TRunsCase {
  std::vector<std::string> Args;
  int Runs;  // 0: refused
};

void PrintTo(const TRunsCase& c, std::ostream* os) {
  for (const std::string& arg : c.Args) *os << arg << ' ';
}

class RunsSwitch : public testing::TestWithParam<TRunsCase> {};

// Without the switch a benchmark runs once. A number outside 1 to 1000, or none after the colon,
// gives 0, so 1000 is kept and 1001 refused, while -R3 and R:3 do not count as the switch and
// leave the 1.
TEST_P(RunsSwitch, RunsPerBenchmarkFromRColonN) {
  EXPECT_EQ(ReadBatchSwitches(GetParam().Args).RunsPerBenchmark, GetParam().Runs);
}

INSTANTIATE_TEST_SUITE_P(Cases, RunsSwitch,
                         testing::Values(TRunsCase{{"-B"}, 1}, TRunsCase{{"-B", "-R:3"}, 3}, TRunsCase{{"/r:12", "-B"}, 12},
                                         TRunsCase{{"-R:1000"}, 1000}, TRunsCase{{"-R:1001"}, 0}, TRunsCase{{"-R:0"}, 0},
                                         TRunsCase{{"-R:"}, 0}, TRunsCase{{"-R:x"}, 0}, TRunsCase{{"-R3"}, 1},
                                         TRunsCase{{"R:3"}, 1}));

// The README's recipe for telling a change from noise works without a display.
TEST(BatchSwitches, TheRunsSwitchIsKnownHeadlessAndInTheHelp) {
  EXPECT_TRUE(UnknownSwitches({"-B", "-R:5", "/r:2"}).empty());
  EXPECT_EQ(RefuseHeadlessCommandLine({"-B", "-R:5"}), "");
  EXPECT_EQ(RefuseHeadlessCommandLine({"-SmokeTest", "-R:2"}), "");
  // Lacking the colon, -R5 is reported back as it was typed instead of being taken for five runs.
  EXPECT_EQ(UnknownSwitches({"-R5"}), std::vector<std::string>{"-R5"});
  const std::vector<std::string> help = BatchSwitchHelp();
  // rfind from position 0 tests for a prefix; the blank after N makes sure the switch itself ends
  // there.
  EXPECT_NE(std::find_if(help.begin(), help.end(), [](const std::string& line) { return line.rfind("-R:N ", 0) == 0; }),
            help.end());
}

}  // namespace
