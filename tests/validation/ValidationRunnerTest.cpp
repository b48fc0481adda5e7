// The runner: the two lists, progress events, failures, pauses, and validations run
// in child processes (here small shell scripts that behave like the child).
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "framework/Random.h"
#include "platform/AddressSpace.h"
#include "platform/Errors.h"
#include "validation/MMValidation.h"
#include "validation/ValidationChild.h"

namespace {

// A child command: the script gets the validation's name as $1 and the seed as $2.
std::vector<std::string> Script(const std::string& script) { return {"/bin/sh", "-c", script, "sh"}; }

// Echoing $2 hands the seed back unchanged, so a run with this script leaves RandSeed as it was.
const std::string PassEverything = "echo \"passed $2\"";

// Records progress events, notes and pauses in the order they happen.
struct TRecordedRun {
  // One sequence for all three kinds of event, so that tests can check their order relative to
  // each other.
  std::vector<std::string> Events;
  // Progress lines alone, so that an index here is the position of the validation in the run,
  // whatever notes and pauses came between.
  std::vector<std::string> ProgressLines;

  // The callbacks keep a pointer to this record, so it must stay in place and alive for as long as
  // the validation runs anything.
  void Attach(TMMValidation& validation) {
    validation.OnProgress = [this](const std::string& name, const std::string& failedSoFar) {
      Events.push_back("progress " + name);
      ProgressLines.push_back(FormatValidationProgress(name, failedSoFar));
    };
    validation.OnNote = [this](const std::string& name, const std::string& note) {
      Events.push_back("note " + name + ": " + note);
    };
    // Replacing Pause also keeps the tests fast: nothing waits, the requested milliseconds are
    // only written down.
    validation.Pause = [this](std::uint32_t ms) { Events.push_back("pause " + std::to_string(ms)); };
  }
};

// ---- the lists ----

TEST(ValidationLists, NormalListRunsThirtyOneStepsPausingAfterTheExhaustionOnes) {
  // The expected events are built from the names, with a pause directly after the progress event
  // of each exhaustion validation. That gives 31 progress events and 5 pauses, 36 in all, and the
  // comparison fixes their order as well as their number.
  TMMValidation validation;
  validation.ChildCommand = Script(PassEverything);
  TRecordedRun run;
  run.Attach(validation);
  EXPECT_EQ(validation.RunValidations(), "");
  const std::vector<std::string> names = {
      "Validate1",  "Validate2",  "Validate3",  "Validate4",  "Validate5",  "Validate6",  "Validate7",  "Validate8",
      "Validate9",  "Validate10", "Validate11", "Validate12", "Validate14", "Validate17", "Validate19", "Validate21",
      "Validate22", "Validate24", "Validate25", "Validate26", "Validate28", "Validate34", "Validate35", "Validate36",
      "Validate37", "Validate38", "Validate13", "Validate29", "Validate30", "Validate31", "Validate33"};
  // These five close the list, so the other 26 run before any pause. At 10000 ms each, real pauses
  // would add 50 seconds to the test.
  const std::set<std::string> pausing = {"Validate13", "Validate29", "Validate30", "Validate31", "Validate33"};
  std::vector<std::string> expected;
  for (const std::string& name : names) {
    expected.push_back("progress " + name);
    if (pausing.count(name)) expected.push_back("pause 10000");
  }
  EXPECT_EQ(run.Events, expected);
  for (const std::string& line : run.ProgressLines) EXPECT_EQ(line.find("Failed"), std::string::npos) << line;
}

// Comparing the complete event list is what rules out pauses and notes: one more event of either
// kind would make it differ.
TEST(ValidationLists, ExtraListRunsSixStepsWithoutPauses) {
  TMMValidation validation;
  validation.ChildCommand = Script(PassEverything);
  TRecordedRun run;
  run.Attach(validation);
  EXPECT_EQ(validation.RunExtraValidations(), "");
  EXPECT_EQ(run.Events, (std::vector<std::string>{"progress Validate15", "progress Validate16", "progress Validate18",
                                                  "progress Validate20", "progress Validate27",
                                                  "progress Validate32"}));
}

// The lookup by name must give the same procedure as the list, since the child is told only a
// name. Names are matched with their case, so validate1 finds nothing. The 31 normal and 6 extra
// steps make 37: the numbers 1 to 38 without 23.
TEST(ValidationLists, EveryNameOfBothListsHasItsProcedureAndThereIsNoValidate23) {
  for (const auto* list : {&NormalValidationList(), &ExtraValidationList()})
    for (const TValidationStep& step : *list) EXPECT_EQ(FindValidationProcedure(step.Name), step.Procedure);
  EXPECT_EQ(FindValidationProcedure("Validate23"), nullptr);
  EXPECT_EQ(FindValidationProcedure("validate1"), nullptr);
  EXPECT_EQ(NormalValidationList().size() + ExtraValidationList().size(), 37u);
}

// ---- failures ----

TEST(ValidationRunner, AfterAFailureEveryProgressLineNamesTheFailuresSoFar) {
  TMMValidation validation;
  // One failing name from each list: Validate3 is only in the normal list and Validate16 only in
  // the extra one, so each run has exactly one failure to report.
  validation.ChildCommand =
      Script("case $1 in Validate3|Validate16) echo \"failed $2\";; *) echo \"passed $2\";; esac");
  TRecordedRun run;
  run.Attach(validation);
  EXPECT_EQ(validation.RunValidations(), "Validate3;");
  EXPECT_EQ(validation.FailedValidations, "Validate3;");
  ASSERT_EQ(run.ProgressLines.size(), 31u);
  // A progress line is made before its validation runs, so index 2, the line of Validate3 itself,
  // shows no failure yet. The failure appears from index 3 on and stays to the last line, index
  // 30.
  EXPECT_EQ(run.ProgressLines[2], "Running Validate3...");
  EXPECT_EQ(run.ProgressLines[3], "Running Validate4... - Failed: Validate3;");
  EXPECT_EQ(run.ProgressLines[30], "Running Validate33... - Failed: Validate3;");
  // A second list starts from no failures.
  EXPECT_EQ(validation.RunExtraValidations(), "Validate16;");
  // The record goes on across both runs, so index 31 is the first extra step. Validate16 is at
  // index 32 and fails there, which makes index 33 the first line to name it.
  EXPECT_EQ(run.ProgressLines[31], "Running Validate15...");
  EXPECT_EQ(run.ProgressLines[33], "Running Validate18... - Failed: Validate16;");
}

bool Passes(TMMValidation&) { return true; }
bool ReturnsFalse(TMMValidation&) { return false; }
bool RaisesOutOfMemory(TMMValidation&) { throw EOutOfMemory(); }
// Throws something that is not a std::exception, so a runner that caught only standard exceptions
// would let it through.
bool RaisesAnything(TMMValidation&) { throw 42; }
bool RaisesStandardError(TMMValidation&) { throw std::logic_error("x"); }

struct TProcedureCase {
  const char* Name;
  TValidationProcedure Procedure;
  bool Passes;
};

void PrintTo(const TProcedureCase& c, std::ostream* os) { *os << c.Name; }

class InProcessProcedure : public testing::TestWithParam<TProcedureCase> {};

// An empty ChildCommand makes the runner call the procedure in this process, so these errors reach
// the runner itself. Each failure is added to FailedValidations as the name followed by a
// semicolon, whether the procedure returned false or threw.
TEST_P(InProcessProcedure, AnErrorCountsAsAFailureLikeFalse) {
  TMMValidation validation;
  validation.ChildCommand.clear();
  validation.RunValidation(GetParam().Name, GetParam().Procedure);
  EXPECT_EQ(validation.FailedValidations, GetParam().Passes ? "" : std::string(GetParam().Name) + ";");
}

INSTANTIATE_TEST_SUITE_P(Outcomes, InProcessProcedure,
                         testing::Values(TProcedureCase{"Passes", &Passes, true},
                                         TProcedureCase{"ReturnsFalse", &ReturnsFalse, false},
                                         TProcedureCase{"RaisesOutOfMemory", &RaisesOutOfMemory, false},
                                         TProcedureCase{"RaisesAnything", &RaisesAnything, false},
                                         TProcedureCase{"RaisesStandardError", &RaisesStandardError, false}),
                         [](const auto& info) { return std::string(info.param.Name); });

// ---- child processes ----

TEST(ValidationChildProcess, CrashingChildFailsWithTheSignalsNameAndTheListGoesOn) {
  // The procedures passed are null: with a ChildCommand set, the work is done in the child, and
  // the procedure is not called here.
  TMMValidation validation;
  // $$ is the shell's own process id, so for Validate2 the shell kills itself before it reaches
  // the echo. For the other names the test fails, the kill is skipped and the echo reports a pass.
  validation.ChildCommand = Script("[ $1 = Validate2 ] && kill -SEGV $$; echo \"passed $2\"");
  TRecordedRun run;
  run.Attach(validation);
  validation.RunValidation("Validate1", nullptr);
  validation.RunValidation("Validate2", nullptr);
  validation.RunValidation("Validate3", nullptr);
  EXPECT_EQ(validation.FailedValidations, "Validate2;");
  EXPECT_EQ(run.Events, (std::vector<std::string>{"progress Validate1", "progress Validate2",
                                                  "note Validate2: ended by SIGSEGV", "progress Validate3"}));
}

// The limit of 300 ms is far below the 60 seconds of the sleep, so the child can only end by being
// stopped.
TEST(ValidationChildProcess, ChildRunningPastTheTimeLimitIsEndedAndFails) {
  TMMValidation validation;
  // With exec, sleep takes over the shell's process. Otherwise ending the shell could leave the
  // sleep running on its own, still holding the output open.
  validation.ChildCommand = Script("exec sleep 60");
  validation.ChildTimeLimitMs = 300;
  TRecordedRun run;
  run.Attach(validation);
  validation.RunValidation("Validate1", nullptr);
  EXPECT_EQ(validation.FailedValidations, "Validate1;");
  // Exactly two events are expected, the progress and the note, and the size is asserted first
  // because the next line reads the second one.
  ASSERT_EQ(run.Events.size(), 2u);
  EXPECT_NE(run.Events[1].find("time limit"), std::string::npos) << run.Events[1];
}

// The script adds 1000 to the seed it is given, which makes both directions visible. The first
// child gets 4242 and returns 5242; the second must start from that value, not from 4242, to
// return 6242.
TEST(ValidationChildProcess, TheChildDrawsFromTheSeedHereAndHandsBackWhereItStopped) {
  TMMValidation validation;
  validation.ChildCommand = Script("echo \"passed $(( $2 + 1000 ))\"");
  RandSeed.store(4242);
  validation.RunValidation("Validate1", nullptr);
  EXPECT_EQ(RandSeed.load(), 5242u);
  validation.RunValidation("Validate2", nullptr);
  EXPECT_EQ(RandSeed.load(), 6242u);
}

// The script compares the variable as text with the budget in decimal bytes, so a value with a
// unit suffix would not match even if it meant the same amount. A mismatch prints a failed report,
// which puts the name into FailedValidations.
TEST(ValidationChildProcess, TheChildGetsTheBudgetInForceHere) {
  TMMValidation validation;
  validation.ChildCommand = Script("[ \"$QUILLBAR_ADDRESS_SPACE\" = " + std::to_string(AddressSpaceBudgetBytes()) +
                                   " ] && echo \"passed $2\" || echo \"failed $2\"");
  validation.RunValidation("Validate1", nullptr);
  EXPECT_EQ(validation.FailedValidations, "");
}

// The exhaustion plans need a budget that they exceed, whatever the default.
TEST(ValidationChildProcess, ExhaustionChildrenGetTwoGibibytesAndTheOthersTheConfiguredBudget) {
  // Both settings are complete NAME=value strings, which is why the script puts the variable's
  // name in front of the value before it compares. If the configured budget is 2 GiB or less, the
  // two strings describe the same budget and all children are expected to get it.
  const std::string configured = ChildAddressSpaceSetting();
  const std::string exhaustion =
      AddressSpaceSetting(std::min<std::uint64_t>(2ull << 30, ConfiguredAddressSpaceBudget()));
  TMMValidation validation;
  validation.Pause = [](std::uint32_t) {};
  validation.ChildCommand =
      Script("case $1 in Validate13|Validate29|Validate30|Validate31|Validate33) want=" + exhaustion +
             ";; *) want=" + configured +
             ";; esac; [ \"QUILLBAR_ADDRESS_SPACE=$QUILLBAR_ADDRESS_SPACE\" = $want ] && echo \"passed $2\" || "
             "echo \"failed $2\"");
  // The script reports a failure for a wrong budget, so an empty result proves the right one for
  // each validation of the list.
  EXPECT_EQ(validation.RunValidations(), "");
  EXPECT_EQ(validation.RunExtraValidations(), "");
}

struct TBudgetCase {
  const char* Validation;
  std::uint64_t ChildBudget;
  std::uint64_t Expected;
};

void PrintTo(const TBudgetCase& c, std::ostream* out) { *out << c.Validation << " with " << c.ChildBudget; }

class ValidationChildBudgetOf : public testing::TestWithParam<TBudgetCase> {};

// The five exhaustion validations have a budget of 2 GiB of their own; for other names the second
// argument comes back unchanged.
TEST_P(ValidationChildBudgetOf, IsTheSmallerOfItsOwnAndTheOneEveryChildGets) {
  EXPECT_EQ(ValidationChildBudget(GetParam().Validation, GetParam().ChildBudget), GetParam().Expected);
}

// Validate13 with 64 GiB is cut to 2 GiB, while Validate29 with 1 GiB keeps it, because its own
// budget may lower the value but not raise it. Validate20 keeps its 64 GiB. Validate23 is in
// neither list and still gets its 5 back, so an unknown name is no error here.
INSTANTIATE_TEST_SUITE_P(
    Steps, ValidationChildBudgetOf,
    testing::Values(TBudgetCase{"Validate13", 64ull << 30, 2ull << 30}, TBudgetCase{"Validate33", UINT64_MAX, 2ull << 30},
                    TBudgetCase{"Validate29", 1ull << 30, 1ull << 30}, TBudgetCase{"Validate20", 64ull << 30, 64ull << 30},
                    TBudgetCase{"Validate1", 1ull << 30, 1ull << 30}, TBudgetCase{"Validate23", 5, 5}));

// A child that never ran has no report, so the failure has to come from the runner. The note must
// contain the path, as it is the only hint at which program could not be started.
TEST(ValidationChildProcess, AChildThatCannotStartFailsWithANote) {
  TMMValidation validation;
  validation.ChildCommand = {"/nonexistent/quillbar-vu", "--validation-child"};
  TRecordedRun run;
  run.Attach(validation);
  validation.RunValidation("Validate1", nullptr);
  EXPECT_EQ(validation.FailedValidations, "Validate1;");
  ASSERT_EQ(run.Events.size(), 2u);
  EXPECT_NE(run.Events[1].find("/nonexistent/quillbar-vu"), std::string::npos) << run.Events[1];
}

// ---- what a child's end means ----

struct TEndCase {
  const char* Name;
  TProcessOutcome Process;
  bool Passes;
  // Separate from Passes, because a child can report its seed and still fail.
  bool SeedReported;
  const char* NoteContains;  // empty: no note
};

// The fields are, in order: whether the time limit ended the child, its exit code, its signal and
// its output. A signal of 0 means a normal exit.
TProcessOutcome Exited(int code, const char* output) { return {false, code, 0, output}; }
// A child ended by a signal has no exit code, hence the -1.
TProcessOutcome Signalled(int signal, const char* output) { return {false, -1, signal, output}; }

void PrintTo(const TEndCase& c, std::ostream* os) { *os << c.Name; }

class ChildEnd : public testing::TestWithParam<TEndCase> {};

// A case with an empty NoteContains demands that there is no note at all; otherwise the note only
// has to contain the text, which leaves its wording free.
TEST_P(ChildEnd, IsReadAsTheValidationsOutcome) {
  const TEndCase& c = GetParam();
  const TChildValidationOutcome outcome = InterpretChildOutcome(c.Process, 1800000);
  EXPECT_EQ(outcome.Passed, c.Passes);
  EXPECT_EQ(outcome.SeedReported, c.SeedReported);
  if (*c.NoteContains == 0)
    EXPECT_EQ(outcome.Note, "");
  else
    EXPECT_NE(outcome.Note.find(c.NoteContains), std::string::npos) << outcome.Note;
}

// How the child ended outranks what it printed: after a SIGBUS or a timeout, "passed" still fails,
// though its seed is taken over. Only SIGABRT counts as a refusal, and only while the span is
// open, meaning refusal-expected was printed and refusal-over was not. A SIGSEGV in the same span
// is a plain crash. An exit without a readable report fails with its exit code in the note.
INSTANTIATE_TEST_SUITE_P(
    Ends, ChildEnd,
    testing::Values(
        TEndCase{"Passed", Exited(0, "passed 17\n"), true, true, ""},
        TEndCase{"Failed", Exited(0, "failed 17\n"), false, true, ""},
        TEndCase{"NoReport", Exited(3, "something else\n"), false, false, "exit code 3"},
        TEndCase{"Crashed", Signalled(SIGSEGV, ""), false, false, "SIGSEGV"},
        TEndCase{"CrashedAfterItsReport", Signalled(SIGBUS, "passed 5\n"), false, true, "SIGBUS"},
        TEndCase{"StoppedAtTheExpectedRefusal", Signalled(SIGABRT, "refusal-expected\n"), true, false, "SIGABRT"},
        TEndCase{"StoppedAfterTheRefusalSpan", Signalled(SIGABRT, "refusal-expected\nrefusal-over\n"), false, false,
                 "ended by SIGABRT"},
        TEndCase{"StoppedOutsideARefusalSpan", Signalled(SIGABRT, ""), false, false, "ended by SIGABRT"},
        TEndCase{"SegfaultInTheRefusalSpan", Signalled(SIGSEGV, "refusal-expected\n"), false, false, "SIGSEGV"},
        TEndCase{"TimedOut", TProcessOutcome{true, -1, SIGKILL, "passed 3\n"}, false, true, "time limit"}),
    [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
