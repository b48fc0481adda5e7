// The fault tables with every build, the slow cases included, and the three lists of
// every build under the shim without a fault: nothing fails beyond the build's known
// outcome.
#include <gtest/gtest.h>

#include <cstdio>

#include "tests/validation/ContractFaults.h"
#include "tests/validation/FaultInjection.h"

namespace {

// Flattens the two fault tables into triples of manager, fault and validation, and runs each
// triple as a test of its own, so a failure names one combination. A second suite takes only the
// manager, runs its lists with the fault "none" and holds each failed name against one set of
// known failures. The parameters are gathered before the first test body runs.
struct TBuildFaultCase {
  std::string Manager;
  std::string Fault;
  std::string Validation;
};

void PrintTo(const TBuildFaultCase& c, std::ostream* out) {
  *out << c.Manager << ": " << c.Validation << " under " << c.Fault;
}

std::vector<TBuildFaultCase> EveryBuildsFaultCases() {
  std::vector<TBuildFaultCase> cases;
  for (const std::string& manager : Managers()) {
    for (const TFaultRow& row : FaultTable()) {
      // glibc's quick cases are in the default suite
      if (manager != "glibc")
        for (const std::string& validation : row.MustFail) cases.push_back({manager, row.Fault, validation});
      // Outside the glibc check: a row with two quick names and one slow name gives three cases
      // for another manager and one for glibc.
      for (const std::string& validation : row.MustFailSlowly) cases.push_back({manager, row.Fault, validation});
    }
    if (manager == "glibc") continue;
    for (const TContractFaultRow& row : ContractFaultTable())
      for (const std::string& check : row.MustFail) cases.push_back({manager, row.Fault, check});
  }
  return cases;
}

class BuildUnderFault : public testing::TestWithParam<TBuildFaultCase> {};

TEST_P(BuildUnderFault, FailsTheValidation) {
  const TBuildFaultCase& c = GetParam();
  // The whole entry is compared, so an empty one or a second failed name breaks the match.
  EXPECT_EQ(FailureEntryUnderFault(c.Manager, c.Fault, c.Validation), c.Validation + ";");
}

INSTANTIATE_TEST_SUITE_P(Table, BuildUnderFault, testing::ValuesIn(EveryBuildsFaultCases()), [](const auto& info) {
  std::string name = info.param.Manager + "_" + info.param.Fault + "_" + info.param.Validation;
  // GoogleTest takes only letters, digits and underscores here and rejects duplicates, so names
  // must still differ after the replacement. The cast keeps negative char values out of isalnum.
  for (char& c : name)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return name;
});

class BuildListsWithoutFault : public testing::TestWithParam<std::string> {};

TEST_P(BuildListsWithoutFault, FailNothingBeyondTheKnownOutcome) {
  const std::string& manager = GetParam();
  std::set<std::string> known = KnownFailures(manager);
  // One set serves all three options, so a known contract failure is accepted under the other two
  // as well.
  known.merge(KnownContractFailures(manager));
  for (const char* option : {"--validate", "--extra-validate", "--contract-validate"}) {
    const TChildResult r = RunChild(UnderFault("none", {Executable(manager), option}), {"QUILLBAR_ADDRESS_SPACE="});
    ASSERT_EQ(r.Signal, 0) << r.Stderr;
    for (const std::string& name : FailedNamesOfListRun(r.Stdout))
      EXPECT_TRUE(known.count(name)) << manager << " " << option << " fails " << name << ":\n" << r.Stdout;
    std::printf("%s %s under the shim:\n%s", manager.c_str(), option, r.Stdout.c_str());
  }
}

INSTANTIATE_TEST_SUITE_P(Builds, BuildListsWithoutFault, testing::ValuesIn(Managers()),
                         [](const auto& info) { return info.param; });

}  // namespace
