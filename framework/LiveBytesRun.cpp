/*
 * Finds the peak of live bytes of a benchmark, either in this process or through child processes.
 * The child side counts and prints one tagged line, and the parent side picks that line out of the
 * output and keeps the run with the highest peak.
 */
#include "framework/LiveBytesRun.h"

#include <cinttypes>
#include <cstdio>
#include <memory>
#include <sstream>

#include "platform/AddressSpace.h"
#include "platform/Errors.h"
#include "platform/Process.h"

namespace {

constexpr const char* LiveBytesTag = "quillbar-live-bytes";
constexpr std::uint32_t CountTimeLimitMs = 1800 * 1000;

}  // namespace

TLiveBytes CountLiveBytes(const TBenchmarkClass& benchmarkClass) {
  // From the instance's creation on: what it makes for its span counts in its memory
  // figures as well.
  TLiveBytesCounter counter;
  counter.Begin();
  // Declared after the counter, so that on a throw the instance is destroyed first and the
  // counter's destructor then puts the wrapped table back.
  std::unique_ptr<TQuillbarDEVazezmark> benchmark(benchmarkClass.Create());
  if (!benchmark->CanRun)
    throw EQuillbarError(benchmarkClass.GetBenchmarkName() + " cannot run" +
                         (benchmark->SkipReason.empty() ? "" : ": " + benchmark->SkipReason));
  if (const std::optional<TLiveBytes> known = benchmark->KnownLiveBytes()) {
    counter.End();
    return *known;
  }
  // What the instance holds from its creation to its end is not the span's to free.
  const std::int64_t held = counter.Live();
  benchmark->RunBenchmark();
  // With 1,000 bytes held before the run and 1,000 live after it, EndBytes is 0, while PeakBytes
  // still includes the held bytes.
  return counter.End(held);
}

int RunLiveBytesChild(const std::string& name) {
  const NativeInt index = FindBenchmarkByName(name);
  if (index < 0) {
    std::fprintf(stderr, "Unknown benchmark '%s' (see --list for the names)\n", name.c_str());
    return 2;
  }
  try {
    const TLiveBytes live = CountLiveBytes(*BenchmarkRegistry[index]);
    std::printf("%s %" PRId64 " %" PRId64 "\n", LiveBytesTag, live.PeakBytes, live.EndBytes);
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
}

// How threads interleave can change the peak, so the multi-threaded categories are counted three
// times.
int LiveBytesRuns(const TBenchmarkClass& benchmarkClass) {
  switch (benchmarkClass.GetCategory()) {
    case bmMultiThreadRealloc:
    case bmMultiThreadAllocAndFree:
    case bmMultiThreadReplay:
    case bmMultiThreadCrossThreadFree:
      return 3;
    default:
      return 1;
  }
}

TLiveBytes CountLiveBytesInChild(const std::vector<std::string>& command, const TBenchmarkClass& benchmarkClass) {
  std::vector<std::string> argv = command;
  argv.push_back(benchmarkClass.GetBenchmarkName());
  TLiveBytes largest;
  for (int run = 0; run < LiveBytesRuns(benchmarkClass); ++run) {
    const TProcessOutcome outcome = RunProcess(argv, {ChildAddressSpaceSetting()}, CountTimeLimitMs);
    std::istringstream lines(outcome.Output);
    TLiveBytes live;
    bool counted = false;
    for (std::string line; std::getline(lines, line);) {
      std::istringstream fields(line);
      std::string tag;
      // The tag must be followed by two numbers; other lines are passed over, and the last
      // complete one counts.
      if (fields >> tag && tag == LiveBytesTag && fields >> live.PeakBytes >> live.EndBytes) counted = true;
    }
    // A complete line is not enough: a child that then exits with an error is refused too.
    if (!counted || outcome.ExitCode != 0)
      throw EQuillbarError("The live bytes of " + benchmarkClass.GetBenchmarkName() + " could not be counted" +
                           (outcome.TimedOut ? ": stopped after the time limit" : ""));
    // The first run is taken even with a peak of 0. Both figures come from the same run: peaks of
    // 500, 700 and 600 return the second run's pair.
    if (run == 0 || live.PeakBytes > largest.PeakBytes) largest = live;
  }
  return largest;
}
