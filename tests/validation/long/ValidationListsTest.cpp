// The three lists run to the end by every built executable, with the default budget; the
// outcome of each build is printed with the test's output.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>

#include "tests/validation/BuiltExecutables.h"
#include "validation/ContractValidations.h"
#include "validation/MMValidation.h"

namespace {

// Runs a build's executable as a child process once per list option and rebuilds from its standard
// output which validations started and in what order. That sequence must equal the list linked
// into this test, and the exit status must agree with the failure line. A validation that fails is
// therefore reported in the output but does not by itself fail the test.
struct TListRun {
  std::vector<std::string> Validations;  // in the order of their first progress line
  std::string FailedLine;                // the "Failed Validations: " line, or empty
};

TListRun ReadListRun(const std::string& output) {
  TListRun run;
  std::istringstream lines(output);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("Failed Validations: ", 0) == 0) run.FailedLine = line;
    if (line.rfind("Running ", 0) != 0) continue;
    // "Running " has 8 characters, so "Running Validate9..." gives "Validate9". Without the dots
    // the count is huge and substr stops at the line's end.
    const std::string name = line.substr(8, line.find("...") - 8);
    // Only neighbouring repeats collapse: A, A, B is read as A, B, but A, B, A stays three entries
    // and would not match a list of two.
    if (run.Validations.empty() || run.Validations.back() != name) run.Validations.push_back(name);
  }
  return run;
}

std::vector<std::string> Names(const std::vector<TValidationStep>& list) {
  std::vector<std::string> names;
  for (const TValidationStep& step : list) names.push_back(step.Name);
  return names;
}

struct TListCase {
  const char* Option;
  const std::vector<TValidationStep>& (*List)();
};

void PrintTo(const TListCase& c, std::ostream* out) { *out << c.Option; }

class ValidationListOfEveryBuild : public testing::TestWithParam<std::tuple<std::string, TListCase>> {};

TEST_P(ValidationListOfEveryBuild, RunsToTheEnd) {
  const auto& [manager, list] = GetParam();
  const TChildResult r = RunChild({Executable(manager), list.Option}, {"QUILLBAR_ADDRESS_SPACE="});
  // Stops here after a signal, since output cut short would only add misleading mismatches below.
  ASSERT_EQ(r.Signal, 0) << r.Stderr;
  const TListRun run = ReadListRun(r.Stdout);
  // Vector equality catches a missing, an extra and a misplaced validation alike.
  EXPECT_EQ(run.Validations, Names(list.List()));
  EXPECT_EQ(r.ExitCode, run.FailedLine.empty() ? 0 : 1) << r.Stdout;
  std::printf("%s %s: %s\n", manager.c_str(), list.Option,
              run.FailedLine.empty() ? "all passed" : run.FailedLine.c_str());
  std::printf("%s", r.Stdout.c_str());
}

INSTANTIATE_TEST_SUITE_P(Builds, ValidationListOfEveryBuild,
                         testing::Combine(testing::ValuesIn(Managers()),
                                          testing::Values(TListCase{"--validate", &NormalValidationList},
                                                          TListCase{"--extra-validate", &ExtraValidationList},
                                                          TListCase{"--contract-validate", &ContractValidationList})),
                         [](const auto& info) {
                           // Held as std::string so that == compares the text and not the
                           // pointers. The suffix replaces the option because test names cannot
                           // contain dashes: "glibc" with "--extra-validate" becomes
                           // "glibc_Extra".
                           const std::string option = std::get<1>(info.param).Option;
                           return std::get<0>(info.param) + (option == "--validate"         ? "_Normal"
                                                             : option == "--extra-validate" ? "_Extra"
                                                                                            : "_Contract");
                         });

}  // namespace
