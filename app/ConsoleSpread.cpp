// Console commands over repeated runs: the spread of the results file, and the
// regression check between two results files.
#include <cstdio>
#include <cstdlib>
#include <exception>

#include "app/ConsoleCommands.h"
#include "platform/Files.h"
#include "results/BenchmarkResults.h"
#include "results/ResultsComparison.h"
#include "results/LiveBytesFile.h"
#include "results/LongRuns.h"
#include "results/MemoryPerLiveByte.h"
#include "results/RunCosts.h"
#include "results/RunSpread.h"
#include "results/ThreadScaling.h"
#include "sysinfo/SystemInfoUnit.h"

int ConsoleStats(const std::vector<std::string>& args) {
  const bool json = args.size() == 1 && args[0] == "--json";
  if (!args.empty() && !json) {
    std::fprintf(stderr, "--stats takes no arguments but --json\n");
    return 2;
  }
  const std::string file = ResultsFile();
  if (!FileExists(file)) std::fprintf(stderr, "No results file %s\n", file.c_str());
  TScoreModel model;
  model.LoadResultsFile(file);
  // Worked out before the output is chosen because the JSON and the table both use it.
  const std::vector<TMemoryPerLiveByte> perLiveByte = MemoryPerLiveBytes(model, StoredLiveBytesOf());
  if (json) {
    const std::string text = RunSpreadJson(model, perLiveByte);
    std::fwrite(text.data(), 1, text.size(), stdout);
    return 0;
  }
  const std::vector<std::string> lines = RunSpreadTable(model);
  // The message stands in for the spread table alone; the tables below are still tried, each with
  // a blank line before it only when it has lines.
  if (lines.empty()) std::printf("No benchmark has more than one run of the same memory manager.\n");
  for (const std::string& line : lines) std::printf("%s\n", line.c_str());
  const std::vector<std::string> costs = RunCostTable(model);
  if (!costs.empty()) std::printf("\n");
  for (const std::string& line : costs) std::printf("%s\n", line.c_str());
  const std::vector<std::string> perLiveByteTable = MemoryPerLiveByteTable(model, perLiveByte);
  if (!perLiveByteTable.empty()) std::printf("\n");
  for (const std::string& line : perLiveByteTable) std::printf("%s\n", line.c_str());
  const std::vector<std::string> longRuns = LongRunTable(model);
  if (!longRuns.empty()) std::printf("\n");
  for (const std::string& line : longRuns) std::printf("%s\n", line.c_str());
  // The clock rate takes a moment to measure: only for results that need it.
  if (HasThreadScalingRuns(model))
    for (const std::string& line : ThreadScalingTable(model, MeasureClockRate())) std::printf("%s\n", line.c_str());
  return 0;
}

namespace {

// A percentage such as "5" or "2.5", at least 0.
bool ParseThreshold(const std::string& text, double& fraction) {
  char* end = nullptr;
  const double percent = std::strtod(text.c_str(), &end);
  // The empty text is tested because strtod leaves end on its terminating zero, which looks like a
  // full parse. The negated comparison also refuses NaN, which percent < 0 would let through, and
  // the upper limit refuses infinity.
  if (text.empty() || *end != 0 || !(percent >= 0) || percent > 1000) return false;
  // Callers work with a fraction: "5" becomes 0.05 and "2.5" becomes 0.025.
  fraction = percent / 100;
  return true;
}

}  // namespace

int ConsoleCompareResults(const std::vector<std::string>& args) {
  double threshold = DefaultComparisonThreshold;
  const bool withThreshold = args.size() == 4 && args[2] == "--threshold";
  // ParseThreshold runs only for the form with four arguments, so args[3] exists when it is read.
  // It sets threshold as a side effect of the test; with two arguments the default stays.
  if ((args.size() != 2 && !withThreshold) || (withThreshold && !ParseThreshold(args[3], threshold))) {
    std::fprintf(stderr, "--compare-results needs OLD.csv NEW.csv and optionally --threshold PCT (a percentage)\n");
    return 2;
  }
  TScoreModel before, after;
  std::vector<TPairComparison> pairs;
  // Errors are caught here because 1 means a regression for this command. Left to RunConsole, an
  // unreadable file would also return 1 and a script could not tell the two apart.
  try {
    LoadResultsForComparison(before, args[0]);
    LoadResultsForComparison(after, args[1]);
    pairs = CompareResults(before, after, threshold);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 2;
  }
  for (const std::string& line : ComparisonText(pairs, after.Settings())) std::printf("%s\n", line.c_str());
  // Managers found in just one of the files have no counterpart, so they are named here instead of
  // silently missing from the comparison.
  for (const std::string& line : ManagersInOneFileOnly(before, after, args[0], args[1]))
    std::printf("%s (not compared)\n", line.c_str());
  const bool regression = AnyRegression(pairs);
  std::printf("%s\n", regression ? "Regression: at least one figure is worse beyond the threshold over its whole interval."
                                 : "No figure is worse beyond the threshold over its whole interval.");
  // A script can branch on the code: 0 for no regression, 1 for a regression, 2 when no comparison
  // was made.
  return regression ? 1 : 0;
}
