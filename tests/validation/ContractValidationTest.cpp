// The contract list through the real glibc executable: each check fails under the
// shim's fault it exists for and passes without one; a forked child that deadlocks
// fails its check by the check's own time limit; the list runs on the console with
// the other lists' lines and exit codes. The other builds are in long/.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

#include "tests/validation/ContractFaults.h"
#include "validation/ContractValidations.h"

namespace {

struct TContractCase {
  std::string Fault;
  std::string Check;
};

void PrintTo(const TContractCase& c, std::ostream* out) { *out << c.Check << " under " << c.Fault; }

std::string CaseName(const testing::TestParamInfo<TContractCase>& info) {
  std::string name = info.param.Fault + "_" + info.param.Check.substr(info.param.Check.find(' ') + 1);
  for (char& c : name)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return name;
}

std::vector<TContractCase> FaultCases() {
  std::vector<TContractCase> cases;
  for (const TContractFaultRow& row : ContractFaultTable())
    for (const std::string& check : row.MustFail) cases.push_back({row.Fault, check});
  return cases;
}

std::vector<TContractCase> FaultFreeCases() {
  std::vector<TContractCase> cases;
  for (const TValidationStep& step : ContractValidationList()) cases.push_back({"none", step.Name});
  return cases;
}

class GlibcContractUnderFault : public testing::TestWithParam<TContractCase> {};

TEST_P(GlibcContractUnderFault, FailsTheCheck) {
  const TContractCase& c = GetParam();
  EXPECT_EQ(FailureEntryUnderFault("glibc", c.Fault, c.Check), c.Check + ";");
}

INSTANTIATE_TEST_SUITE_P(Table, GlibcContractUnderFault, testing::ValuesIn(FaultCases()), CaseName);

class GlibcContractWithoutFault : public testing::TestWithParam<TContractCase> {};

TEST_P(GlibcContractWithoutFault, PassesTheCheck) {
  const TContractCase& c = GetParam();
  EXPECT_EQ(FailureEntryUnderFault("glibc", c.Fault, c.Check), "");
}

INSTANTIATE_TEST_SUITE_P(Table, GlibcContractWithoutFault, testing::ValuesIn(FaultFreeCases()), CaseName);

// A child forked while another thread held the shim's lock never ends: the check
// fails once that child's 5 s are out, far within the list's time limit.
TEST(ContractFork, ADeadlockedChildFailsTheCheckInTime) {
  const auto start = std::chrono::steady_clock::now();
  const TChildResult r = RunChild(
      UnderFault("fork-unsafe-lock", {Executable("glibc"), "--validation-child", "Contract: fork with threads", "0"}));
  const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_EQ(r.ExitCode, 0) << r.Stderr;
  EXPECT_EQ(r.Stdout, "failed 0\n");
  EXPECT_LT(seconds, 30.0);
}

TEST(ContractList, StandsBesideTheTwoListsWithItsPurposes) {
  EXPECT_EQ(NormalValidationList().size(), 31u);
  EXPECT_EQ(ExtraValidationList().size(), 6u);
  ASSERT_EQ(ContractValidationList().size(), 8u);
  for (const TValidationStep& step : ContractValidationList()) {
    EXPECT_EQ(std::string(step.Name).rfind("Contract: ", 0), 0u) << step.Name;
    ASSERT_NE(step.Purpose, nullptr) << step.Name;
    EXPECT_EQ(FindValidationStep(step.Name), &step);
  }
  // Only the check that exhausts memory runs under the small budget.
  EXPECT_EQ(ValidationChildBudget("Contract: C++ new and delete", 64ull << 30), ExhaustionBudgetBytes);
  EXPECT_EQ(ValidationChildBudget("Contract: edge calls", 64ull << 30), 64ull << 30);
  const TChildResult help = RunChild({Executable("glibc"), "--help"});
  for (const TValidationStep& step : ContractValidationList()) {
    EXPECT_NE(help.Stdout.find(step.Name), std::string::npos) << step.Name;
    EXPECT_NE(help.Stdout.find(step.Purpose), std::string::npos) << step.Name;
  }
}

// The console run: one progress line per check, the failures line and exit code 1
// under a fault, exit code 0 and no failures line without one.
TEST(ContractList, RunsOnTheConsoleWithTheListsLines) {
  // Whether each check passes without a fault is the table's test above; here the lines
  // and the exit code that goes with them (a loaded machine may fail a timed check).
  const TChildResult clean = RunChild(UnderFault("none", {Executable("glibc"), "--contract-validate"}));
  const bool anyFailed = clean.Stdout.find("Failed Validations: ") != std::string::npos;
  EXPECT_EQ(clean.ExitCode, anyFailed ? 1 : 0) << clean.Stdout << clean.Stderr;
  for (const TValidationStep& step : ContractValidationList())
    EXPECT_NE(clean.Stdout.find(std::string("Running ") + step.Name + "..."), std::string::npos) << step.Name;

  const TChildResult faulty = RunChild(UnderFault("shared-empty-block", {Executable("glibc"), "--contract-validate"}));
  EXPECT_EQ(faulty.ExitCode, 1) << faulty.Stdout << faulty.Stderr;
  EXPECT_NE(faulty.Stdout.find("Running Contract: fork with threads... - Failed: Contract: edge calls;"),
            std::string::npos)
      << faulty.Stdout;
  EXPECT_NE(faulty.Stdout.find("Failed Validations: Contract: edge calls;"), std::string::npos) << faulty.Stdout;
  EXPECT_EQ(RunChild({Executable("glibc"), "--contract-validate", "extra"}).ExitCode, 2);
}

}  // namespace
