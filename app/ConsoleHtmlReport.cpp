// --html-report: the comparison page of the results file, or of several machines'
// results files side by side.
#include <cstdio>
#include <optional>

#include "app/ConsoleCommands.h"
#include "platform/Files.h"
#include "results/BenchmarkResults.h"
#include "results/DelimitedText.h"
#include "results/HtmlReport.h"

namespace {

constexpr const char* Usage =
    "--html-report takes FILE.html, then optionally --memory address-space|resident, --notes FILE, "
    "--validation-table FILE and --results A.csv B.csv ...\n";

}  // namespace

int ConsoleHtmlReport(const std::vector<std::string>& args) {
  THtmlReportInput input;
  std::string page;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--memory") {
      // A missing value gives an empty optional just as an unknown word does, so both end in the
      // same message.
      const std::optional<TMemoryMeasure> measure = i + 1 < args.size() ? ParseMemoryMeasure(args[i + 1]) : std::nullopt;
      if (!measure) {
        std::fprintf(stderr, "--memory takes address-space or resident\n");
        return 2;
      }
      input.Measure = *measure;
      ++i;
    } else if (args[i] == "--notes" || args[i] == "--validation-table") {
      if (i + 1 >= args.size()) {
        std::fprintf(stderr, "%s needs a file\n", args[i].c_str());
        return 2;
      }
      (args[i] == "--notes" ? input.Notes : input.ValidationTable) = SplitTextLines(ReadWholeFile(args[i + 1]));
      ++i;
    } else if (args[i] == "--results") {
      // Takes file names up to the next word that begins with "--", then steps back one so that
      // the outer loop's ++i lands on that word. For --results A.csv B.csv --notes N, i stops at
      // 3, goes back to 2, and the outer loop goes on at --notes.
      for (++i; i < args.size() && args[i].rfind("--", 0) != 0; ++i) input.ResultsFiles.push_back(args[i]);
      --i;
      if (input.ResultsFiles.empty()) {
        std::fprintf(stderr, "--results needs at least one results file\n");
        return 2;
      }
    } else if (page.empty() && args[i].rfind("--", 0) != 0) {
      // Only the first free word becomes the page; a second one fails the test above and ends in
      // the usage message.
      page = args[i];
    } else {
      std::fprintf(stderr, "%s", Usage);
      return 2;
    }
  }
  if (page.empty()) {
    std::fprintf(stderr, "%s", Usage);
    return 2;
  }
  // Without --results the page covers the program's own results file, and the flag lets the report
  // tell this case from a file named on the command line.
  if (input.ResultsFiles.empty()) {
    input.ResultsFiles.push_back(ResultsFile());
    input.OwnResultsFile = true;
  }
  WriteHtmlReport(input, page);
  std::printf("Comparison page written to %s\n", page.c_str());
  return 0;
}
