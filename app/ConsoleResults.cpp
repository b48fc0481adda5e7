// Console commands over the results file: the results list, the scores, the report.
#include <cstdio>
#include <optional>

#include "app/ConsoleCommands.h"
#include "platform/Files.h"
#include "results/BenchmarkResults.h"
#include "results/LiveBytesFile.h"
#include "results/ScoreReports.h"

namespace {

// Writes to standard error so that the warning does not mix with results text that a script reads
// from standard output.
void TellUnread(const TResultsList& results) {
  const std::string warning = results.UnreadLinesWarning();
  if (!warning.empty()) std::fprintf(stderr, "%s\n", warning.c_str());
}

}  // namespace

// The warning is fetched after the reload because it tells of the lines that this reading could
// not use; asked earlier, it would miss them.
void ReloadResultsTellingUnread(TResultsList& results) {
  results.ReloadResults();
  TellUnread(results);
}

void AttachToResultsTellingUnread(TResultsList& results) {
  results.AttachToFile();
  TellUnread(results);
}

int ConsoleResults(const std::vector<std::string>& args) {
  if (!args.empty()) {
    std::fprintf(stderr, "--results takes no arguments\n");
    return 2;
  }
  TResultsList results;
  ReloadResultsTellingUnread(results);
  const std::string text = results.CopyResultsText();
  // Writes the text by its length and adds no line end, so the output is exactly what
  // CopyResultsText returned.
  std::fwrite(text.data(), 1, text.size(), stdout);
  return 0;
}

namespace {

// Takes "--memory address-space|resident" out of args into the model; false (with a
// message) for a missing or unknown measure.
bool TakeMemoryOption(std::vector<std::string>& args, TScoreModel& model) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] != "--memory") continue;
    const std::optional<TMemoryMeasure> measure =
        i + 1 < args.size() ? ParseMemoryMeasure(args[i + 1]) : std::nullopt;
    if (!measure) {
      std::fprintf(stderr, "--memory takes address-space or resident\n");
      return false;
    }
    model.MemoryMeasure = *measure;
    // Removes the option with its value so that callers can judge the rest by its count: from
    // --memory resident out.txt only out.txt remains. The erase shifts the later elements, so the
    // loop must not go on. A second --memory therefore stays in args and makes the caller refuse
    // the command.
    args.erase(args.begin() + static_cast<std::ptrdiff_t>(i), args.begin() + static_cast<std::ptrdiff_t>(i) + 2);
    return true;
  }
  // The option is optional: without it the model keeps its own measure and the call succeeds.
  return true;
}

}  // namespace

int ConsoleScores(const std::vector<std::string>& arguments) {
  std::vector<std::string> args = arguments;
  TScoreModel model;
  if (!TakeMemoryOption(args, model)) return 2;
  if (!args.empty()) {
    std::fprintf(stderr, "--scores takes no arguments but --memory\n");
    return 2;
  }
  const std::string file = ResultsFile();
  // A missing file is only noted on standard error; it does not end the command here.
  if (!FileExists(file)) std::fprintf(stderr, "No results file %s\n", file.c_str());
  const TTextLines lines = ScoresTextOfFile(model, file);
  // The line naming the memory measure heads the scores, so it is left out when there are none.
  if (!lines.empty()) std::printf("%s\n\n", MemoryMeasureLine(model.MemoryMeasure).c_str());
  for (const std::string& line : lines) std::printf("%s\n", line.c_str());
  return 0;
}

int ConsoleReport(const std::vector<std::string>& arguments) {
  std::vector<std::string> args = arguments;
  TScoreModel model;
  if (!TakeMemoryOption(args, model)) return 2;
  if (args.size() != 1) {
    std::fprintf(stderr, "--report takes one file name\n");
    return 2;
  }
  // The memory measure is already set in the model when the file is loaded, since TakeMemoryOption
  // has run before.
  model.LoadResultsFile(ResultsFile());
  SaveScoreReport(model, args[0], StoredLiveBytesOf());
  std::printf("Score report written to %s\n", args[0].c_str());
  return 0;
}
