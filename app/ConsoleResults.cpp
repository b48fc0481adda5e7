// Console commands over the results file.
#include <cstdio>

#include "app/ConsoleCommands.h"
#include "results/BenchmarkResults.h"

int ConsoleResults(const std::vector<std::string>& args) {
  if (!args.empty()) {
    std::fprintf(stderr, "--results takes no arguments\n");
    return 2;
  }
  TResultsList results;
  results.ReloadResults();
  const std::string text = results.CopyResultsText();
  std::fwrite(text.data(), 1, text.size(), stdout);
  return 0;
}
