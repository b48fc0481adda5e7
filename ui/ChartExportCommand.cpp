// The console's chart export: the graphs window's chart of the results file, drawn
// without a display.
#include <algorithm>
#include <cstdio>
#include <iterator>
#include <optional>

#include "platform/Files.h"
#include "results/BenchmarkResults.h"
#include "ui/ChartFiles.h"
#include "sysinfo/SystemInfoUnit.h"
#include "ui/LatencyForm.h"
#include "ui/ThreadScalingForm.h"
#include "ui/WindowEntry.h"

// Reads all arguments into three requests before anything is drawn, then runs one of them: thread
// scaling goes before latency, and latency before the score chart, so options of the other charts
// are read but have no effect. Returns 2 for a wrong argument and 0 after the export; an error
// thrown while drawing passes on to the caller.
int ExportChartCommand(const std::vector<std::string>& args) {
  // The position of a word is the number stored in request.Results, so "combined" gives 2; the
  // order must match the numbers TChartExport uses.
  static const char* const kinds[] = {"speed", "memory", "combined", "all"};
  TChartExport request;
  TLatencyChartExport latency;
  TThreadScalingChartExport scaling;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--detail") {
      request.Detail = true;
    } else if (arg == "--group" || arg == "--results" || arg == "--memory" || arg == "--latency" || arg == "--kind" ||
               arg == "--thread-scaling") {
      // The next argument is taken as the value whatever it looks like, and the increment below
      // keeps the loop from reading it again.
      if (i + 1 == args.size()) {
        std::fprintf(stderr, "%s needs a value\n", arg.c_str());
        return 2;
      }
      const std::string& value = args[++i];
      if (arg == "--thread-scaling") {
        scaling.Work = value;
        continue;
      }
      if (arg == "--latency" || arg == "--kind") {
        (arg == "--latency" ? latency.Benchmark : latency.Kind) = value;
        continue;
      }
      if (arg == "--group") {
        request.Group = value;
        continue;
      }
      if (arg == "--memory") {
        const std::optional<TMemoryMeasure> measure = ParseMemoryMeasure(value);
        if (!measure) {
          std::fprintf(stderr, "--memory takes address-space or resident, not '%s'\n", value.c_str());
          return 2;
        }
        request.Memory = *measure;
        continue;
      }
      const auto kind = std::find(std::begin(kinds), std::end(kinds), value);
      if (kind == std::end(kinds)) {
        std::fprintf(stderr, "--results takes speed, memory, combined or all, not '%s'\n", value.c_str());
        return 2;
      }
      request.Results = static_cast<int>(kind - std::begin(kinds));
    } else if (arg.rfind("--", 0) == 0 || !request.FileName.empty()) {
      // Reached by an unknown option and also by a second file name, since only the first plain
      // argument fills FileName.
      std::fprintf(stderr, "Unexpected argument '%s' of --export-chart\n", arg.c_str());
      return 2;
    } else {
      request.FileName = arg;
    }
  }
  // A file name that was not given is empty, has no ending and is refused here too.
  if (!IsChartFileName(request.FileName)) {
    std::fprintf(stderr, "--export-chart needs a file name ending in .png or .svg\n");
    return 2;
  }
  const std::string results = ResultsFile();
  // Only a notice: the export goes on with this path.
  if (!FileExists(results)) std::fprintf(stderr, "No results file %s\n", results.c_str());
  if (!scaling.Work.empty()) {
    scaling.FileName = request.FileName;
    ExportThreadScalingChart(scaling, results, MeasureClockRate());
    return 0;
  }
  if (!latency.Benchmark.empty()) {
    latency.FileName = request.FileName;
    ExportLatencyChart(latency, results);
    return 0;
  }
  ExportChart(request, results);
  return 0;
}
