// The live bytes of benchmarks from the console: --live-bytes counts the named
// benchmarks, or without names every default benchmark (in children, outside any
// timed run), where the live-bytes file has no figure for this version yet, keeps them
// there and prints them.
#include <cinttypes>
#include <cstdio>

#include "app/ConsoleCommands.h"
#include "framework/LiveBytesRun.h"
#include "platform/Files.h"
#include "results/LiveBytesFile.h"
#include "sysinfo/SystemInfoUnit.h"

int ConsoleLiveBytes(const std::vector<std::string>& named) {
  std::vector<std::string> args = named;
  if (args.empty())
    for (NativeInt i = 0; i < BenchmarkRegistry.Length(); ++i)
      if (BenchmarkRegistry[i]->IsDefaultBenchmark()) args.push_back(BenchmarkRegistry[i]->GetBenchmarkName());
  for (const std::string& name : args)
    if (FindBenchmarkByName(name) < 0) {
      std::fprintf(stderr, "Unknown benchmark '%s' (see --list for the names)\n", name.c_str());
      return 2;
    }
  const std::string file = LiveBytesFile();
  const std::string version = ProgramVersion();
  const std::vector<std::string> command = {ProgramPath(), LiveBytesChildOption};
  int status = 0;
  for (const std::string& name : args) {
    const TBenchmarkClass& benchmarkClass = *BenchmarkRegistry[FindBenchmarkByName(name)];
    std::optional<TLiveBytes> live = StoredLiveBytes(file, name, version);
    if (!live) {
      std::printf("Counting the live bytes of %s (%d run%s)...\n", name.c_str(), LiveBytesRuns(benchmarkClass),
                  LiveBytesRuns(benchmarkClass) > 1 ? "s, the largest kept" : "");
      std::fflush(stdout);
      try {
        live = CountLiveBytesInChild(command, benchmarkClass);
      } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        status = 1;
        continue;
      }
      StoreLiveBytes(file, name, version, *live);
    }
    std::printf("%s: peak live %" PRId64 " bytes, %" PRId64 " left live by the span\n", name.c_str(), live->PeakBytes,
                live->EndBytes);
  }
  return status;
}

int ConsoleLiveBytesChild(const std::vector<std::string>& args) {
  if (args.size() != 1) {
    std::fprintf(stderr, "%s needs one benchmark name\n", LiveBytesChildOption);
    return 2;
  }
  return RunLiveBytesChild(args[0]);
}
