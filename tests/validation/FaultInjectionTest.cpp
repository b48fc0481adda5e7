// Faults injected into the real glibc executable by the preloaded shim, run through
// the runner and its child processes: each fault fails every validation listed for
// it; without a fault none fails beyond the known outcome. Every build starts under
// the shim whatever the fault. The other builds are in long/.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/validation/ContractFaults.h"
#include "tests/validation/FaultInjection.h"

namespace {

struct TFaultCase {
  std::string Fault;
  std::string Validation;
};

void PrintTo(const TFaultCase& c, std::ostream* out) { *out << c.Validation << " under " << c.Fault; }

std::string CaseName(const testing::TestParamInfo<TFaultCase>& info) {
  std::string name = info.param.Fault + "_" + info.param.Validation;
  std::replace(name.begin(), name.end(), '-', '_');
  return name;
}

std::vector<TFaultCase> QuickFaultCases() {
  std::vector<TFaultCase> cases;
  for (const TFaultRow& row : FaultTable())
    for (const std::string& validation : row.MustFail) cases.push_back({row.Fault, validation});
  return cases;
}

class GlibcUnderFault : public testing::TestWithParam<TFaultCase> {};

TEST_P(GlibcUnderFault, FailsTheValidation) {
  const TFaultCase& c = GetParam();
  EXPECT_EQ(FailureEntryUnderFault("glibc", c.Fault, c.Validation), c.Validation + ";");
}

INSTANTIATE_TEST_SUITE_P(Table, GlibcUnderFault, testing::ValuesIn(QuickFaultCases()), CaseName);

// The table's validations that pass within seconds; the others run whole lists in long/.
std::vector<TFaultCase> QuickFaultFreeCases() {
  const std::set<std::string> slow = {"Validate9", "Validate11", "Validate12", "Validate19", "Validate32"};
  std::set<std::string> names;
  for (const TFaultRow& row : FaultTable()) names.insert(row.MustFail.begin(), row.MustFail.end());
  std::vector<TFaultCase> cases;
  for (const std::string& name : names)
    if (!slow.count(name)) cases.push_back({"none", name});
  return cases;
}

class GlibcWithoutFault : public testing::TestWithParam<TFaultCase> {};

TEST_P(GlibcWithoutFault, FailsOnlyWhatGlibcFails) {
  const TFaultCase& c = GetParam();
  const bool known = KnownFailures("glibc").count(c.Validation) > 0;
  EXPECT_EQ(FailureEntryUnderFault("glibc", "none", c.Validation), known ? c.Validation + ";" : "");
}

INSTANTIATE_TEST_SUITE_P(Table, GlibcWithoutFault, testing::ValuesIn(QuickFaultFreeCases()), CaseName);

// The shim leaves the start-up check alone: every build starts and reports.
TEST(FaultShim, EveryBuildStartsUnderEveryFault) {
  std::vector<std::string> faults = {"none"};
  for (const TFaultRow& row : FaultTable()) faults.push_back(row.Fault);
  for (const TContractFaultRow& row : ContractFaultTable()) faults.push_back(row.Fault);
  for (const std::string& manager : Managers()) {
    for (const std::string& fault : faults) {
      const TChildResult r = RunChild(UnderFault(fault, {Executable(manager), "--validation-child", "Validate1", "0"}));
      EXPECT_EQ(r.ExitCode, 0) << manager << " under " << fault << ": " << r.Stderr;
      EXPECT_EQ(r.Stdout.rfind("passed ", 0) == 0 || r.Stdout.rfind("failed ", 0) == 0, true)
          << manager << " under " << fault << ": " << r.Stdout;
    }
  }
}

// A report line between a validation's calls takes nothing from the heap: glibc hands
// a just-freed block to the next request of its size, and a line built on the heap
// would take the block that Validate15 frees and free it again itself, so that the
// shim's ignored double free never saw the second free as its own.
TEST(FaultShim, TheReportBetweenTwoFreesLeavesTheHeapAlone) {
  const TChildResult r =
      RunChild(UnderFault("ignored-double-free", {Executable("glibc"), "--validation-child", "Validate15", "0"}));
  EXPECT_EQ(r.Signal, 0) << r.Stderr;
  EXPECT_EQ(r.Stdout, "refusal-expected\nrefusal-over\nfailed 0\n");
}

}  // namespace
