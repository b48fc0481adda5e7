// One benchmark in a child process: what the child's end and report mean, the
// parent's side with stand-in children, and the run that goes on after an error.
#include <gtest/gtest.h>

#include <signal.h>

#include "framework/BenchmarkChild.h"
#include "platform/AddressSpace.h"
#include "platform/Errors.h"
#include "platform/Sanitizer.h"
#include "tests/support/TestSupport.h"

namespace {

// The trailing sh becomes $0 of the script, so arguments that MeasureBenchmarkInChild appends
// start at $1, where the budget test looks for the benchmark's name.
std::vector<std::string> Script(const std::string& script) { return {"/bin/sh", "-c", script, "sh"}; }

const std::string Tag = "quillbar-benchmark-outcome ";
// The first three figures are the ticks, the address-space peak and the resident peak; 100 to 500
// are times, KS the peak kinds, 640 the resident size at the end, the next six the resource usage,
// and the dash means no idle sample. The text also goes into a shell printf inside single quotes,
// so it must hold no quote, percent sign or backslash.
const std::string Measured = Tag + "measured 12 3456 789 0 100 200 300 400 500 KS 640 1500 250 70 1 3 4 -\n";
const std::string MeasuredWithIdle = Tag + "measured 12 3456 789 0 100 200 300 400 500 KS 640 1500 250 70 1 3 4 512\n";

// Supplies only a name: the figures in these tests come from report texts, scripts or lambdas. The
// name is what a script finds in $1 and what a progress line starts with.
class TNamedClass : public TBenchmarkClassOf<TQuillbarDEVazezmark> {
 public:
  std::string GetBenchmarkName() const override { return "Named bench"; }
};

// ---- what a child's end means ----

struct TEndCase {
  // Becomes part of the gtest test name, so it must be unique in the table and hold only letters,
  // digits and underscores.
  const char* Name;
  // Filled in the order: time limit hit, exit code, signal, standard output. A child ended by a
  // signal has exit code -1, one that exited has signal 0.
  TProcessOutcome Process;
  const char* Error;  // empty: a measurement or a skip
};

void PrintTo(const TEndCase& c, std::ostream* os) { *os << c.Name; }

class ChildEnd : public testing::TestWithParam<TEndCase> {};

TEST_P(ChildEnd, GivesTheOutcomeText) {
  const TEndCase& c = GetParam();
  // These rows prove only that the report is accepted; AReportCarriesTheFiguresAndTheReason checks
  // the values.
  if (*c.Error == 0) {
    EXPECT_NO_THROW(InterpretBenchmarkChild(c.Process, 1800000));
    return;
  }
  try {
    // The limit is in milliseconds and serves the message: 1800000 gives the "1800 s" of the
    // TimeLimit row.
    InterpretBenchmarkChild(c.Process, 1800000);
    ADD_FAILURE() << "no error";
  } catch (const EQuillbarError& e) {
    EXPECT_STREQ(e.what(), c.Error);
  }
}

// The rows fix an order of precedence. The time limit wins over the SIGKILL that comes with it,
// and a reported error wins over a later signal, but a measurement counts only with exit code 0
// and no signal. A missing field means no result, while a malformed last field such as 5x means a
// report that cannot be read. Escapes keep an error on one line: backslash n turns back into a
// line feed and a double backslash into a single one.
INSTANTIATE_TEST_SUITE_P(
    Table, ChildEnd,
    testing::Values(
        TEndCase{"Measured", {false, 0, 0, Measured}, ""},
        TEndCase{"MeasuredAfterOtherOutput", {false, 0, 0, "noise\n" + Measured + "more noise\n"}, ""},
        TEndCase{"Skipped", {false, 0, 0, Tag + "skipped\n"}, ""},
        TEndCase{"ErrorReported", {false, 1, 0, Tag + "error Out of memory\n"}, "Out of memory"},
        TEndCase{"ErrorWithEscapes", {false, 1, 0, Tag + "error two\\nlines \\\\ here\n"}, "two\nlines \\ here"},
        TEndCase{"ErrorBeforeASignal", {false, -1, SIGABRT, Tag + "error Out of memory\n"}, "Out of memory"},
        TEndCase{"Killed", {false, -1, SIGKILL, ""}, "ended by SIGKILL"},
        TEndCase{"CrashedAfterMeasuring", {false, -1, SIGSEGV, Measured}, "ended by SIGSEGV"},
        TEndCase{"TimeLimit", {true, -1, SIGKILL, ""}, "stopped after the time limit of 1800 s"},
        TEndCase{"NoReport", {false, 3, 0, "This build measures ...\n"}, "ended with exit code 3 without a result"},
        TEndCase{"MeasuredButFailedExit", {false, 1, 0, Measured}, "ended with exit code 1 without a result"},
        TEndCase{"TruncatedReport", {false, 0, 0, Tag + "measured 12 3456\n"},
                 "ended with exit code 0 without a result"},
        TEndCase{"WithoutTheIdleField",
                 {false, 0, 0, Tag + "measured 12 3456 789 0 100 200 300 400 500 KS 640 1500 250 70 1 3 4\n"},
                 "ended with exit code 0 without a result"},
        TEndCase{"IdleFieldNotANumber",
                 {false, 0, 0, Tag + "measured 12 3456 789 0 100 200 300 400 500 KS 640 1500 250 70 1 3 4 5x\n"},
                 "ended with exit code 0 and a report that cannot be read"}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(ChildEnd, AReportCarriesTheFiguresAndTheReason) {
  const TBenchmarkMeasurement m = InterpretBenchmarkChild({false, 0, 0, Measured}, 1000);
  EXPECT_FALSE(m.Skipped);
  EXPECT_EQ(m.MTicks, 12u);
  EXPECT_EQ(m.PeakKB, 3456);
  EXPECT_EQ(m.PeakResidentKB, 789);
  EXPECT_EQ(m.ReadyNs, 100);
  EXPECT_EQ(m.DestroyedNs, 500);
  EXPECT_EQ(PeakKindsText(m.PeakKinds), "KS");
  ASSERT_TRUE(m.Cost.Known);
  EXPECT_EQ(m.Cost.ResidentAtEndKB, 640);
  const TResourceUsage& u = m.Cost.Usage;
  // Compared as one vector, so a swapped pair of fields shows up with all six values in the
  // failure message.
  EXPECT_EQ((std::vector<std::int64_t>{u.UserUs, u.SystemUs, u.MinorFaults, u.MajorFaults, u.VoluntarySwitches,
                                       u.InvoluntarySwitches}),
            (std::vector<std::int64_t>{1500, 250, 70, 1, 3, 4}));
  EXPECT_FALSE(m.Cost.IdleSampled);
  const TBenchmarkMeasurement idle = InterpretBenchmarkChild({false, 0, 0, MeasuredWithIdle}, 1000);
  EXPECT_TRUE(idle.Cost.IdleSampled);
  EXPECT_EQ(idle.Cost.ResidentAfterIdleKB, 512);
  // The text after the word skipped is the reason; the table's Skipped row shows that it may be
  // absent.
  const TBenchmarkMeasurement s = InterpretBenchmarkChild({false, 0, 0, Tag + "skipped The log is missing\n"}, 1000);
  EXPECT_TRUE(s.Skipped);
  EXPECT_EQ(s.SkipReason, "The log is missing");
}

// A samples block as a child writes it: its header line, then the points' bytes.
std::string SamplesBlock(const std::vector<TTimelinePoint>& points, std::size_t claimed) {
  // The claimed count is separate from the points so that a test can promise more than it
  // delivers. The points follow as raw memory, so writer and reader must share the layout of
  // TTimelinePoint.
  return "quillbar-benchmark-samples " + std::to_string(claimed) + "\n" +
         std::string(reinterpret_cast<const char*>(points.data()), points.size() * sizeof(TTimelinePoint));
}

TEST(ChildEnd, TheSamplesBlockBecomesTheTimelineAndACutBlockNoResult) {
  // A line feed and the report tag among the bytes must not end the block early.
  const std::vector<TTimelinePoint> points = {{0.5, 10, 20}, {10.0, '\n', 0x71756961}, {2500.25, 3456, 789}};
  const TBenchmarkMeasurement m = InterpretBenchmarkChild({false, 0, 0, SamplesBlock(points, 3) + Measured}, 1000);
  ASSERT_EQ(m.Timeline.size(), 3u);
  for (std::size_t i = 0; i < points.size(); ++i) {
    // Exact comparison of the doubles is right here, because their bytes are copied and never pass
    // through decimal text.
    EXPECT_EQ(m.Timeline[i].Ms, points[i].Ms);
    EXPECT_EQ(m.Timeline[i].AddressSpaceKB, points[i].AddressSpaceKB);
    EXPECT_EQ(m.Timeline[i].ResidentKB, points[i].ResidentKB);
  }
  EXPECT_EQ(m.PeakKB, 3456);
  EXPECT_TRUE(InterpretBenchmarkChild({false, 0, 0, SamplesBlock({}, 0) + Measured}, 1000).Timeline.empty());
  // The child died within its block: whatever follows is not a report.
  for (const std::string& cut : {SamplesBlock(points, 4) + Measured, SamplesBlock(points, 4),
                                 "quillbar-benchmark-samples many\n" + Measured}) {
    // The first input claims four points but holds three, so a fourth could only come out of the
    // report line itself; the second simply ends too soon, and the third has a count that is not a
    // number. Exit code 0 does not rescue any of them.
    try {
      InterpretBenchmarkChild({false, 0, 0, cut}, 1000);
      ADD_FAILURE() << "a result from a cut block";
    } catch (const EQuillbarError& e) {
      EXPECT_STREQ(e.what(), "ended with exit code 0 without a result");
    }
  }
}

TEST(BenchmarkInChild, TheExitSetting) {
  struct TSetting {
    // Null stands for an unset variable, which must behave like an empty one.
    const char* Value;
    bool Valid;
    TBenchmarkChildEnd End;
  };
  // A sanitizer build always ends normally, for its leak check.
  const TBenchmarkChildEnd byDefault = AddressSanitizerBuild ? TBenchmarkChildEnd::Normal : TBenchmarkChildEnd::Immediate;
  // In a sanitizer build even an explicit "immediate" gives the normal end, hence byDefault in
  // that row. Values are case-sensitive: "Normal" is refused.
  for (const TSetting& s : {TSetting{nullptr, true, byDefault}, TSetting{"", true, byDefault},
                            TSetting{"immediate", true, byDefault}, TSetting{"normal", true, TBenchmarkChildEnd::Normal},
                            TSetting{"Normal", false, {}}, TSetting{"1", false, {}}}) {
    if (s.Value == nullptr) unsetenv("QUILLBAR_BENCHMARK_EXIT");
    else setenv("QUILLBAR_BENCHMARK_EXIT", s.Value, 1);
    if (s.Valid) {
      EXPECT_EQ(BenchmarkChildEnd(), s.End) << (s.Value ? s.Value : "unset");
      continue;
    }
    try {
      BenchmarkChildEnd();
      ADD_FAILURE() << s.Value;
    } catch (const EQuillbarError& e) {
      EXPECT_EQ(std::string(e.what()),
                std::string("Invalid value in QUILLBAR_BENCHMARK_EXIT: '") + s.Value + "' (immediate or normal)");
    }
    // The run stops before its first child.
    EXPECT_THROW(BenchmarkMeasurer({"/bin/true"}), EQuillbarError) << s.Value;
  }
  // The environment belongs to the whole test process and is inherited by children, so a leftover
  // value would reach later tests.
  unsetenv("QUILLBAR_BENCHMARK_EXIT");
}

// ---- the parent's side with stand-in children ----

TEST(BenchmarkInChild, TheChildGetsTheNameAndTheConfiguredBudget) {
  const std::string budget = ChildAddressSpaceSetting();
  // The report is printed only if both comparisons hold. Otherwise the shell ends with code 1 and
  // no output, and the measuring call throws instead of returning figures.
  const std::string script = "[ \"$1\" = 'Named bench' ] && [ \"QUILLBAR_ADDRESS_SPACE=$QUILLBAR_ADDRESS_SPACE\" = '" +
                             budget + "' ] && printf '" + Measured + "'";
  const TBenchmarkMeasurement m = MeasureBenchmarkInChild(Script(script), TNamedClass(), 10000);
  EXPECT_EQ(m.PeakKB, 3456);
  EXPECT_GT(m.StartedNs, 0);  // the parent's own clock reading
}

TEST(BenchmarkInChild, AKilledOrHangingChildEndsWithItsOutcome) {
  TNamedClass named;
  // The inner handler checks the message and rethrows; without the outer EXPECT_THROW, a call that
  // returned normally would pass unnoticed.
  EXPECT_THROW(
      {
        try {
          MeasureBenchmarkInChild(Script("kill -KILL $$"), named, 10000);
        } catch (const EQuillbarError& e) {
          EXPECT_STREQ(e.what(), "ended by SIGKILL");
          throw;
        }
      },
      EQuillbarError);
  EXPECT_THROW(
      {
        try {
          // With exec the shell is replaced by sleep, so the process that the parent stops is the
          // sleeper itself and none is left behind.
          MeasureBenchmarkInChild(Script("exec sleep 60"), named, 1000);
        } catch (const EQuillbarError& e) {
          EXPECT_STREQ(e.what(), "stopped after the time limit of 1 s");
          throw;
        }
      },
      EQuillbarError);
}

TEST(BenchmarkInChild, TheTimeLimitSetting) {
  struct TSetting {
    const char* Value;
    // Zero is free to mark a refusal, since a limit of 0 seconds is itself refused.
    std::uint32_t Ms;  // 0: refused
  };
  // The setting is in whole seconds and the result in milliseconds: "5" gives 5000, and unset
  // gives 1800000, half an hour. Unlike the exit setting, an empty value is an error. 99999999999
  // does not fit 32 bits even before the conversion.
  for (const TSetting& s : {TSetting{nullptr, 1800000}, TSetting{"5", 5000}, TSetting{"0", 0}, TSetting{"-5", 0},
                            TSetting{"5s", 0}, TSetting{"", 0}, TSetting{"99999999999", 0}}) {
    if (s.Value == nullptr) unsetenv("QUILLBAR_BENCHMARK_TIME_LIMIT");
    else setenv("QUILLBAR_BENCHMARK_TIME_LIMIT", s.Value, 1);
    if (s.Ms != 0) EXPECT_EQ(BenchmarkChildTimeLimitMs(), s.Ms) << (s.Value ? s.Value : "unset");
    else EXPECT_THROW(BenchmarkChildTimeLimitMs(), EQuillbarError) << s.Value;
  }
  unsetenv("QUILLBAR_BENCHMARK_TIME_LIMIT");
}

// ---- a run that goes on after an error ----

struct TThrowingHost : TCollectingRunHost {
  // Fails after a successful measurement, which separates an error of the host from one of the
  // benchmark.
  void RecordResult(const TRunRecord&) override { throw EQuillbarError("Cannot save"); }
};

TEST(RunToOutcome, AnErrorOfTheBenchmarkBecomesItsProgressLine) {
  TNamedClass named;
  TCollectingRunHost host;
  const auto failing = [](const TBenchmarkClass&) -> TBenchmarkMeasurement { throw EOutOfMemory(); };
  EXPECT_FALSE(RunBenchmarkToOutcome(named, host, failing));
  EXPECT_EQ(host.Lines, std::vector<std::string>{"Named bench: Out of memory"});
  EXPECT_TRUE(host.Records.empty());
  // The host is pumped for a failed benchmark too; the count is checked before the runs below
  // reuse this host.
  EXPECT_EQ(host.Pumps, 1);
  // A message of two lines gives one progress line.
  const auto systemError = [](const TBenchmarkClass&) -> TBenchmarkMeasurement {
    throw EQuillbarError("System Error.  Code: 11.\nResource temporarily unavailable");
  };
  EXPECT_FALSE(RunBenchmarkToOutcome(named, host, systemError));
  // The line break becomes a single space. The line of the first run is still in the host, so only
  // the last one is compared.
  EXPECT_EQ(host.Lines.back(), "Named bench: System Error.  Code: 11. Resource temporarily unavailable");
  const auto measured = [](const TBenchmarkClass&) { return InterpretBenchmarkChild({false, 0, 0, Measured}, 1); };
  EXPECT_TRUE(RunBenchmarkToOutcome(named, host, measured));
  // One record after three runs: the two failed ones left none.
  ASSERT_EQ(host.Records.size(), 1u);
  EXPECT_EQ(host.Records[0].Ticks, 12u);
  EXPECT_EQ(host.Records[0].PeakKB, 3456u);
  EXPECT_EQ(host.Records[0].PeakResidentKB, 789u);
  // An error of the front end is not the benchmark's: it ends the command.
  TThrowingHost throwing;
  // Only errors thrown while measuring may become progress lines; one from RecordResult has to
  // pass through RunBenchmarkToOutcome to the caller.
  EXPECT_THROW(RunBenchmarkToOutcome(named, throwing, measured), EQuillbarError);
}

}  // namespace
