// The hidden option with which the harness-overhead benchmark times one benchmark:
// the benchmark is made, its run is timed as a run of the run protocol is, and the
// span's tick count and the thread's processor time in it (nanoseconds) are printed.
// Nothing is recorded or saved.
#include <cinttypes>
#include <cstdio>
#include <memory>

#include "app/ConsoleCommands.h"
#include "framework/BenchmarkClassUnit.h"
#include "platform/Clock.h"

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
  const std::int64_t cpu0 = ThreadCpuTimeNanoseconds();
  const std::uint64_t t0 = ReadTimeStampCounter();
  benchmark->RunBenchmark();
  const std::uint64_t t1 = ReadTimeStampCounter();
  const std::int64_t cpu1 = ThreadCpuTimeNanoseconds();
  std::printf("%" PRIu64 " %" PRId64 "\n", t1 - t0, cpu1 - cpu0);
  return 0;
}
