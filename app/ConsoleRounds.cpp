// The console command of interleaved rounds over every built manager and the
// libraries of an allocator list.
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <random>

#include "app/ConsoleCommands.h"
#include "app/RoundsDriver.h"
#include "app/RoundsPlan.h"
#include "platform/Errors.h"
#include "results/BenchmarkResults.h"
#include "results/ScoreReports.h"

namespace {

constexpr int MaximumRounds = 1000;

// On failure value may already be overwritten, so callers must go by the return value. Zero is
// accepted here, which suits a seed; a caller that needs at least 1 tests for it.
bool ParseCount(const std::string& text, long long highest, unsigned long long& value) {
  char* end = nullptr;
  if (text.empty() || text[0] == '-') return false;
  value = std::strtoull(text.c_str(), &end, 10);
  // No look at errno is needed: on overflow strtoull returns the largest unsigned long long, which
  // lies above anything highest can hold. Text such as "10x" fails because end stops at the x.
  return *end == 0 && value <= static_cast<unsigned long long>(highest);
}

}  // namespace

int ConsoleRounds(const std::vector<std::string>& args) {
  // Without --seed the order differs from call to call; the seed drawn here is printed below so
  // that the order can be repeated.
  unsigned long long rounds = 0, seed = std::random_device()();
  std::string selection, allocatorList;
  bool usable = !args.empty() && ParseCount(args[0], MaximumRounds, rounds) && rounds > 0;
  // Walks the options in pairs of name and value. For 5 --seed 7, i is 1 and the value is read at
  // 2; an option without a value makes the whole line unusable. A repeated option overwrites the
  // earlier value.
  for (std::size_t i = 1; usable && i < args.size(); i += 2) {
    usable = i + 1 < args.size();
    if (!usable) break;
    if (args[i] == "--seed") usable = ParseCount(args[i + 1], std::numeric_limits<long long>::max(), seed);
    else if (args[i] == "--benchmarks") selection = args[i + 1];
    else if (args[i] == "--allocators") allocatorList = args[i + 1];
    else usable = false;
  }
  if (!usable) {
    std::fprintf(stderr,
                 "--rounds needs a number of rounds from 1 to %d, then optionally --seed N, --benchmarks "
                 "\"NAME|GROUP...\" and --allocators LIST\n",
                 MaximumRounds);
    return 2;
  }
  std::vector<std::string> benchmarks;
  try {
    // A selection that cannot be resolved is a usage error, so it is caught here for exit code 2;
    // RunConsole would turn it into 1.
    for (const TBenchmarkClass* c : SelectBenchmarks(selection)) benchmarks.push_back(c->GetBenchmarkName());
  } catch (const EQuillbarError& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 2;
  }
  const std::vector<TRoundsManager> managers = ComparedManagers(allocatorList);
  TResultsList results;
  results.CheckCanRecord();

  std::printf("%llu rounds of %zu benchmarks for %zu managers:", rounds, benchmarks.size(), managers.size());
  for (const TRoundsManager& manager : managers) std::printf(" %s", manager.Name.c_str());
  std::printf("\nSeed %llu (SEED=%llu repeats this order)\n", seed, seed);
  // Brings the heading and the seed out before the long work starts, so that the order can be
  // repeated even if the rounds are interrupted.
  std::fflush(stdout);
  // The cast to int loses nothing, since the parsing above held rounds to between 1 and
  // MaximumRounds.
  const TRoundsOutcome outcome = RunRounds(managers, benchmarks, static_cast<int>(rounds), seed);

  TScoreModel scores;
  WriteSummaryFile(ScoresTextOfFile(scores, results.FileName()), scores.MemoryMeasure);
  if (!outcome.Failures.empty()) {
    std::printf("Runs without a result:\n");
    for (const std::string& failure : outcome.Failures) std::printf("  %s\n", failure.c_str());
  }
  // The exit code follows AllEnded and not the list of failures printed above.
  return outcome.AllEnded ? 0 : 1;
}
