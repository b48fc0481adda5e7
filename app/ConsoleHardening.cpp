// The hardening checks on the console: one line per check and size, then the summary,
// or the results as JSON; and the hidden option that runs one check in a child.
#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "app/ConsoleCommands.h"
#include "framework/BuildNames.h"
#include "framework/ChildStartCheck.h"
#include "platform/AddressSpace.h"
#include "platform/Files.h"
#include "results/BenchmarkResults.h"
#include "results/CheckOutcomes.h"
#include "validation/HardeningChecks.h"

int ConsoleHardening(const std::vector<std::string>& args) {
  const bool json = args.size() == 1 && args[0] == "--json";
  if (!args.empty() && !json) {
    std::fprintf(stderr, "--hardening takes only --json\n");
    return 2;
  }
  // Asked before the heading is printed, so that a child that cannot start gives one message and
  // exit code 2 instead of a report that has already begun.
  const std::string cannotStart = WhyChildCannotStart(OwnStartCheckCommand());
  if (!cannotStart.empty()) {
    std::fprintf(stderr, "%s\n", cannotStart.c_str());
    return 2;
  }
  if (!json) {
    std::printf("Hardening checks of %s (a report: nothing here passes or fails)\n", MMName);
    std::fflush(stdout);
  }
  const auto results = RunHardeningChecks({ProgramPath(), HardeningChildOption}, ConfiguredAddressSpaceBudget(),
                                          [json](const THardeningResult& result) {
                                            // With --json the callback stays silent so that
                                            // standard output carries the JSON text alone; the
                                            // results still come back in the return value.
                                            if (json) return;
                                            std::printf("%s\n", FormatHardeningLine(result).c_str());
                                            std::fflush(stdout);
                                          });
  std::vector<THardeningRow> kept;
  for (const THardeningResult& r : results)
    kept.push_back({r.Check, r.Size, HardeningSizeText(r.Size), HardeningOutcomeName(r.Outcome), r.Message});
  // The report is kept in both output modes, before the final printing.
  KeepHardeningReport(ResultsFile(), ResultMMName, kept, FormatHardeningSummary(results));
  if (json) std::printf("%s", FormatHardeningJson(results).c_str());
  else std::printf("%s: %s\n", MMName, FormatHardeningSummary(results).c_str());
  return 0;
}

int ConsoleHardeningChild(const std::vector<std::string>& args) {
  // strtoull signals overflow through errno and does not clear it on success, so an older value
  // would be taken for an error of this call.
  errno = 0;
  char* end = nullptr;
  const unsigned long long size = args.size() == 2 ? std::strtoull(args[1].c_str(), &end, 10) : 0;
  // The count is tested first because end is still null unless there are two arguments. An empty
  // text would otherwise parse as 0, and strtoull would turn "-1" into the largest value instead
  // of refusing it. "4096" passes; "4k" fails because end stops at the k.
  if (args.size() != 2 || args[1].empty() || *end != 0 || errno != 0 || args[1][0] == '-') {
    std::fprintf(stderr, "%s needs a check's name and a size in bytes\n", HardeningChildOption);
    return 2;
  }
  return RunHardeningChild(args[0], static_cast<std::size_t>(size));
}
