// The console's view of memory over time: the usage samples of a benchmark's latest run.
#include <cstdio>

#include "app/ConsoleCommands.h"
#include "results/BenchmarkResults.h"
#include "results/UsageTimelines.h"

// Prints the usage samples of one run as tab-separated text. It reloads the results, picks the
// latest row that matches the benchmark and, if given, the manager, and loads the timeline file
// that this row's benchmark, manager and time identify. Wrong arguments return 2; a missing run or
// a missing timeline returns 1 with the reason on stderr, so stdout holds nothing but samples and
// their heading.
int ConsoleTimeline(const std::vector<std::string>& args) {
  if (args.empty() || args.size() > 2) {
    std::fprintf(stderr, "--timeline needs a benchmark name and optionally a memory manager\n");
    return 2;
  }
  TResultsList results;
  ReloadResultsTellingUnread(results);
  int latest = -1;
  for (int r = 0; r < results.ResultCount(); ++r) {
    const BenchmarkResult& row = results.Row(r);
    if (row.Benchmark != args[0] || (args.size() == 2 && row.MemoryManager != args[1])) continue;
    // With >= the later row wins when two matching rows carry the same time.
    if (latest < 0 || row.TimeRan >= results.Row(latest).TimeRan) latest = r;
  }
  const std::string what = "'" + args[0] + "'" + (args.size() == 2 ? " with " + args[1] : "");
  if (latest < 0) {
    std::fprintf(stderr, "The results file has no run of %s\n", what.c_str());
    return 1;
  }
  const BenchmarkResult& row = results.Row(latest);
  const auto points =
      LoadTimeline(TimelineFile(results.FileName(), row.Benchmark, row.MemoryManager, row.TimeRan));
  if (!points) {
    std::fprintf(stderr, "The run of %s at %s has no usage timeline (recorded before timelines were kept)\n",
                 what.c_str(), row.TimeRan.c_str());
    return 1;
  }
  std::printf("# %s, %s, %s\nTime (ms)\tAddress Space (K)\tResident (K)\n", row.Benchmark.c_str(),
              row.MemoryManager.c_str(), row.TimeRan.c_str());
  for (const TTimelinePoint& p : *points) std::printf("%.3f\t%d\t%d\n", p.Ms, p.AddressSpaceKB, p.ResidentKB);
  return 0;
}
