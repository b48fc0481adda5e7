// The validation lists on the console, and the hidden option with which the runner
// starts one validation in a child process.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "app/ConsoleCommands.h"
#include "framework/BuildNames.h"
#include "results/BenchmarkResults.h"
#include "results/CheckOutcomes.h"
#include "validation/MMValidation.h"
#include "validation/ValidationChild.h"

namespace {

void PrintLine(const std::string& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

// Progress lines as the main window shows them; a note about a child that ended
// abnormally repeats its progress line with the note, since a printed line stays.
// The list's outcome is kept beside the results file, for the reports.
int RunListOnConsole(const char* option, const char* list, const std::vector<std::string>& args,
                     std::string (TMMValidation::*runList)()) {
  if (!args.empty()) {
    std::fprintf(stderr, "%s takes no arguments\n", option);
    return 2;
  }
  std::unique_ptr<TMMValidation> validation(new TMMValidation);
  std::string progressLine;
  validation->OnProgress = [&progressLine](const std::string& name, const std::string& failedSoFar) {
    progressLine = FormatValidationProgress(name, failedSoFar);
    PrintLine(progressLine);
  };
  validation->OnNote = [&progressLine](const std::string&, const std::string& note) {
    PrintLine(progressLine + " - " + note);
  };
  const std::string failures = ((*validation).*runList)();
  if (!failures.empty()) PrintLine("Failed Validations: " + failures);
  KeepValidationOutcome(ResultsFile(), ResultMMName, list, failures);
  return failures.empty() ? 0 : 1;
}

}  // namespace

int ConsoleValidate(const std::vector<std::string>& args) {
  return RunListOnConsole("--validate", "normal", args, &TMMValidation::RunValidations);
}

int ConsoleExtraValidate(const std::vector<std::string>& args) {
  return RunListOnConsole("--extra-validate", "extra", args, &TMMValidation::RunExtraValidations);
}

int ConsoleContractValidate(const std::vector<std::string>& args) {
  return RunListOnConsole("--contract-validate", "contract", args, &TMMValidation::RunContractValidations);
}

int ConsoleValidationChild(const std::vector<std::string>& args) {
  if (args.size() != 2) {
    std::fprintf(stderr, "--validation-child needs a validation name and a seed\n");
    return 2;
  }
  errno = 0;
  char* end = nullptr;
  const unsigned long long seed = std::strtoull(args[1].c_str(), &end, 10);
  if (args[1].empty() || *end != 0 || errno != 0 || seed > UINT32_MAX || args[1][0] == '-') {
    std::fprintf(stderr, "Invalid seed '%s' (a number from 0 to 4294967295)\n", args[1].c_str());
    return 2;
  }
  return RunValidationChild(args[0], static_cast<std::uint32_t>(seed));
}
