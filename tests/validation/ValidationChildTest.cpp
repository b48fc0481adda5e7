// The hidden child option of the real executable, and the runner driving it.
#include <gtest/gtest.h>

#include <signal.h>

#include "framework/Random.h"
#include "tests/validation/BuiltExecutables.h"
#include "validation/MMValidation.h"
#include "validation/ValidationChild.h"

namespace {

// The whole of stdout is compared, so the report has to be exactly one line: the verdict, a blank
// and the seed. Validate1 ends on the seed it was given, 77 in and 77 out.
TEST(ValidationChildOption, ReportsPassAndTheSeedItEndsWith) {
  const TChildResult r = RunValidationChildOf("glibc", "Validate1", "77");
  EXPECT_EQ(r.ExitCode, 0) << r.Stderr;
  EXPECT_EQ(r.Stdout, "passed 77\n");
}

// Checked through InterpretChildOutcome rather than as text, because the seed at the end depends
// on how many numbers the validation drew.
TEST(ValidationChildOption, ADrawingValidationHandsBackAnotherSeed) {
  const TChildResult r = RunValidationChildOf("glibc", "Validate36", "77");
  EXPECT_EQ(r.ExitCode, 0) << r.Stderr;
  const TChildValidationOutcome outcome = InterpretChildOutcome(AsProcessOutcome(r), 1000);
  EXPECT_TRUE(outcome.Passed);
  // An assertion that stops the test: without a reported seed, the comparison below would prove
  // nothing.
  ASSERT_TRUE(outcome.SeedReported);
  EXPECT_NE(outcome.Seed, 77u);
}

struct TBadArguments {
  const char* Name;
  std::vector<std::string> Args;
};

void PrintTo(const TBadArguments& c, std::ostream* os) { *os << c.Name; }

class ValidationChildArguments : public testing::TestWithParam<TBadArguments> {};

// Stdout has to stay empty, since a parent takes the outcome from it; the complaint goes to stderr
// instead.
TEST_P(ValidationChildArguments, AreRefusedWithExitCode2) {
  std::vector<std::string> argv = {Executable("glibc"), "--validation-child"};
  argv.insert(argv.end(), GetParam().Args.begin(), GetParam().Args.end());
  const TChildResult r = RunChild(argv);
  EXPECT_EQ(r.ExitCode, 2);
  EXPECT_EQ(r.Stdout, "");
  EXPECT_NE(r.Stderr, "");
}

// Each case breaks one rule: 4294967296 is 2^32, one above the largest 32-bit seed, and Validate23
// is a well-formed name that has no procedure.
INSTANTIATE_TEST_SUITE_P(Bad, ValidationChildArguments,
                         testing::Values(TBadArguments{"None", {}}, TBadArguments{"NoSeed", {"Validate1"}},
                                         TBadArguments{"UnknownName", {"Validate23", "0"}},
                                         TBadArguments{"LetterSeed", {"Validate1", "x"}},
                                         TBadArguments{"NegativeSeed", {"Validate1", "-1"}},
                                         TBadArguments{"SeedTooLarge", {"Validate1", "4294967296"}},
                                         TBadArguments{"ExtraArgument", {"Validate1", "0", "1"}}),
                         [](const auto& info) { return std::string(info.param.Name); });

// glibc stops the process at a double free it detects: the refusal these two expect.
class DoubleFreeUnderGlibc : public testing::TestWithParam<const char*> {};

// The marker line has to leave the child before the second free, because an abort ends the process
// with no later chance to write. SIGABRT with that marker as the last word is then read as a pass,
// with a note to say how the child ended.
TEST_P(DoubleFreeUnderGlibc, StopsTheChildAtTheSecondFreeWhichCountsAsRefused) {
  const TChildResult r = RunValidationChildOf("glibc", GetParam());
  EXPECT_EQ(r.Signal, SIGABRT);
  EXPECT_EQ(r.Stdout, "refusal-expected\n");
  const TChildValidationOutcome outcome = InterpretChildOutcome(AsProcessOutcome(r), 1000);
  EXPECT_TRUE(outcome.Passed);
  EXPECT_NE(outcome.Note, "");
}

INSTANTIATE_TEST_SUITE_P(Glibc, DoubleFreeUnderGlibc, testing::Values("Validate15", "Validate16"));

// Under a small budget every manager raises the out-of-memory error cleanly.
class ExhaustionInASmallBudget : public testing::TestWithParam<std::tuple<std::string, const char*>> {};

// Signal 0 means that the child ended by itself, so running out of memory neither crashed nor
// aborted it. Validate30 and Validate31 begin with a block of 512 MiB, which is half of this
// budget.
TEST_P(ExhaustionInASmallBudget, Passes) {
  const auto& [manager, validation] = GetParam();
  const TChildResult r = RunValidationChildOf(manager, validation, "0", {"QUILLBAR_ADDRESS_SPACE=1G"});
  EXPECT_EQ(r.Signal, 0) << r.Stderr;
  EXPECT_EQ(r.Stdout, "passed 0\n") << r.Stderr;
}

INSTANTIATE_TEST_SUITE_P(Builds, ExhaustionInASmallBudget,
                         testing::Combine(testing::ValuesIn(Managers()),
                                          testing::Values("Validate13", "Validate29", "Validate30", "Validate31",
                                                          "Validate33")),
                         [](const auto& info) { return std::get<0>(info.param) + "_" + std::get<1>(info.param); });

// The two validations run in this order on purpose. Validate15 is aborted by glibc, so it passes
// with a note but reports no seed, and the 5 stored here must survive it. Validate1 then receives
// 5 and hands 5 back.
TEST(ValidationChildRunner, RunsTheRealChildAndTakesOverItsOutcome) {
  TMMValidation validation;
  validation.ChildCommand = {Executable("glibc"), "--validation-child"};
  std::vector<std::string> notes;
  validation.OnNote = [&notes](const std::string& name, const std::string& note) { notes.push_back(name); };
  RandSeed.store(5);
  validation.RunValidation("Validate15", FindValidationProcedure("Validate15"));
  validation.RunValidation("Validate1", FindValidationProcedure("Validate1"));
  EXPECT_EQ(validation.FailedValidations, "");
  EXPECT_EQ(notes, std::vector<std::string>{"Validate15"});
  EXPECT_EQ(RandSeed.load(), 5u);
}

// ---- the console commands ----

TEST(ValidationConsole, HelpListsBothListsButNotTheChildOption) {
  // The blank after each option is part of the search, so a longer option that merely begins the
  // same way would not satisfy it.
  const TChildResult r = RunChild({Executable("glibc"), "--help"});
  EXPECT_NE(r.Stdout.find("--validate "), std::string::npos) << r.Stdout;
  EXPECT_NE(r.Stdout.find("--extra-validate "), std::string::npos) << r.Stdout;
  EXPECT_EQ(r.Stdout.find("--validation-child"), std::string::npos) << r.Stdout;
}

// A valid validation name is used as the surplus argument, so it is the extra argument that is
// refused and not an unknown name.
TEST(ValidationConsole, ListsTakeNoArguments) {
  for (const char* option : {"--validate", "--extra-validate"}) {
    const TChildResult r = RunChild({Executable("glibc"), option, "Validate1"});
    EXPECT_EQ(r.ExitCode, 2) << option;
    EXPECT_EQ(r.Stdout, "") << option;
  }
}

}  // namespace
