// The hidden option with which the harness-overhead benchmark times one benchmark:
// the benchmark is made, its run is timed as a run of the run protocol is, and the
// span's tick count, the thread's processor time in it (nanoseconds), its two peaks
// (KB, with their kinds), the whole process's processor time in it (user and system,
// microseconds) and its minor page faults are printed. Nothing is recorded or saved.
#include <cinttypes>
#include <cstdio>
#include <memory>

#include "app/ConsoleCommands.h"
#include "framework/BenchmarkClassUnit.h"
#include "framework/TimedSpan.h"

int ConsoleTimedSpan(const std::vector<std::string>& args) {
  if (args.size() != 1) {
    std::fprintf(stderr, "--timed-span needs one benchmark name\n");
    return 2;
  }
  const NativeInt index = FindBenchmarkByName(args[0]);
  if (index < 0) {
    std::fprintf(stderr, "Unknown benchmark '%s' (see --list for the names)\n", args[0].c_str());
    return 2;
  }
  std::unique_ptr<TQuillbarDEVazezmark> benchmark(BenchmarkRegistry[index]->Create());
  if (!benchmark->CanRun) {
    std::fprintf(stderr, "%s: Skipped %s\n", args[0].c_str(), benchmark->SkipReason.c_str());
    return 1;
  }
  const TTimedSpan span = RunTimedSpan(*benchmark);
  const TResourceUsage& usage = span.Cost.Usage;
  std::printf("%" PRIu64 " %" PRId64 " %d %d %s %" PRId64 " %" PRId64 "\n", span.T1 - span.T0, span.ThreadCpuNs,
              span.Peaks.PeakKB, span.Peaks.PeakResidentKB, PeakKindsText(span.Peaks.Kinds).c_str(),
              usage.UserUs + usage.SystemUs, usage.MinorFaults);
  return 0;
}
