// Console commands over the results file: the results list, the scores, the report.
#include <cstdio>

#include "app/ConsoleCommands.h"
#include "platform/Files.h"
#include "results/BenchmarkResults.h"
#include "results/ScoreReports.h"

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

int ConsoleScores(const std::vector<std::string>& args) {
  if (!args.empty()) {
    std::fprintf(stderr, "--scores takes no arguments\n");
    return 2;
  }
  const std::string file = ResultsFile();
  if (!FileExists(file)) std::fprintf(stderr, "No results file %s\n", file.c_str());
  TScoreModel model;
  for (const std::string& line : ScoresTextOfFile(model, file)) std::printf("%s\n", line.c_str());
  return 0;
}

int ConsoleReport(const std::vector<std::string>& args) {
  if (args.size() != 1) {
    std::fprintf(stderr, "--report takes one file name\n");
    return 2;
  }
  TScoreModel model;
  model.LoadResultsFile(ResultsFile());
  SaveScoreReport(model, args[0]);
  std::printf("Score report written to %s\n", args[0].c_str());
  return 0;
}
