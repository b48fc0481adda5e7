// The hidden option behind scripts/hand-off-shapes.sh: "Batch hand-off, any to any"
// (64-byte blocks) in another shape, to see which of its parameters orders the
// managers: the number of producers (as many consumers), the batch size and the
// batches a producer may have filled or queued, with the 16,000,000 blocks of the
// benchmark in all. The span is timed as --timed-span times it and its ticks and the
// process's processor time (user and system, microseconds) are printed.
#include <charconv>
#include <cinttypes>
#include <cstdio>

#include "app/ConsoleCommands.h"
#include "benchmarks/allocation/BatchHandOffBenchmarkUnit.h"
#include "framework/TimedSpan.h"

namespace {

constexpr NativeInt TotalBlocks = BatchHandOffBenchmarkUnit::HandOffProducers *
                                  BatchHandOffBenchmarkUnit::HandOffBlocksPerProducer;

bool ParseCount(const std::string& text, long maximum, long& value) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size() && value >= 1 && value <= maximum;
}

}  // namespace

int ConsoleHandOffShape(const std::vector<std::string>& args) {
  long producers = 0, batchSize = 0, inFlight = 0;
  if (args.size() != 3 || !ParseCount(args[0], 64, producers) || !ParseCount(args[1], 1 << 20, batchSize) ||
      !ParseCount(args[2], 1 << 20, inFlight)) {
    std::fprintf(stderr,
                 "--hand-off-shape needs PRODUCERS (1 to 64), BATCH_SIZE (1 to 1048576) and BATCHES_IN_FLIGHT "
                 "(1 to 1048576)\n");
    return 2;
  }
  const BatchHandOffBenchmarkUnit::THandOffPlan plan{BatchHandOffBenchmarkUnit::THandOffSizes::Fixed64,
                                                     static_cast<int>(producers),
                                                     static_cast<int>(producers),
                                                     TotalBlocks / producers,
                                                     batchSize,
                                                     static_cast<int>(inFlight)};
  TBatchHandOffRun run(TBatchHandOffBenchmark::Class(), plan);
  const TTimedSpan span = RunTimedSpan(run);
  std::printf("%" PRIu64 " %" PRId64 "\n", span.T1 - span.T0, span.Cost.Usage.UserUs + span.Cost.Usage.SystemUs);
  return 0;
}
