/*
 * Plans a comparison in three independent parts. SelectBenchmarks turns the selection text into
 * benchmark classes, TRoundsOrder draws all the manager permutations in its constructor, and
 * TRoundsClock adds up run times per benchmark to estimate the rest. Order and clock share one
 * layout of runs, with rounds outermost, then benchmarks, then managers, and the caller's loops
 * must follow it.
 */
#include "app/RoundsPlan.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>

#include "platform/Errors.h"
#include "results/ScoreModel.h"

std::vector<const TBenchmarkClass*> SelectBenchmarks(const std::string& selection) {
  // One flag per registry position: a benchmark named twice, or by name and by group, sets the
  // same flag and so comes out once, in registry order.
  std::vector<bool> chosen(static_cast<std::size_t>(BenchmarkRegistry.Length()), selection.empty());
  if (selection.empty())
    for (NativeInt i = 0; i < BenchmarkRegistry.Length(); ++i)
      chosen[static_cast<std::size_t>(i)] = BenchmarkRegistry[i]->IsDefaultBenchmark();
  TScoreModel groups;
  groups.CalculateScores();
  std::size_t start = 0;
  while (start < selection.size()) {
    std::size_t end = selection.find('|', start);
    if (end == std::string::npos) end = selection.size();
    std::string entry = selection.substr(start, end - start);
    // Steps past the separator. For "A||B" the entries are "A", an empty one that is skipped, and
    // "B"; after the last entry start is beyond the size and the loop ends.
    start = end + 1;
    // An entry of spaces alone becomes empty here, since npos as the count erases everything; the
    // next erase then starts at npos + 1, which is 0.
    entry.erase(0, entry.find_first_not_of(' '));
    entry.erase(entry.find_last_not_of(' ') + 1);
    if (entry.empty()) continue;
    // Benchmark names are tried first, so they win over a group of the same name. A benchmark
    // named outright is chosen even when it is not a default one.
    const NativeInt index = FindBenchmarkByName(entry);
    if (index >= 0) {
      chosen[static_cast<std::size_t>(index)] = true;
      continue;
    }
    const auto group = std::find_if(groups.GroupResults.begin(), groups.GroupResults.end(),
                                    [&entry](const TBenchmarkGroupResult& g) { return g.GroupName == entry; });
    if (group == groups.GroupResults.end())
      throw EQuillbarError("'" + entry + "' is neither a benchmark (see --list) nor a score group such as \"All\" or " +
                           "\"Category: " + CategoryNames[0] + "\"");
    // The group's default members, or all of them where it has none.
    const auto member = [&group](NativeInt i) { return TScoreModel::GroupHolds(*group, BenchmarkRegistry[i]); };
    bool anyDefault = false;
    // The whole registry is searched before any member is chosen, because a default member may
    // come after others that are not.
    for (NativeInt i = 0; i < BenchmarkRegistry.Length(); ++i)
      anyDefault = anyDefault || (member(i) && BenchmarkRegistry[i]->IsDefaultBenchmark());
    for (NativeInt i = 0; i < BenchmarkRegistry.Length(); ++i)
      if (member(i) && (BenchmarkRegistry[i]->IsDefaultBenchmark() || !anyDefault))
        chosen[static_cast<std::size_t>(i)] = true;
  }
  std::vector<const TBenchmarkClass*> classes;
  for (NativeInt i = 0; i < BenchmarkRegistry.Length(); ++i)
    if (chosen[static_cast<std::size_t>(i)]) classes.push_back(BenchmarkRegistry[i]);
  if (classes.empty()) throw EQuillbarError("The selection '" + selection + "' holds no benchmark");
  return classes;
}

// ---- The order ----

TRoundsOrder::TRoundsOrder(std::uint64_t seed, int rounds, std::size_t benchmarks, std::size_t managers)
    : benchmarks_(benchmarks) {
  // The engine's output is fixed by the standard, and the shuffle is our own, so a
  // seed gives the same order with any library.
  std::mt19937_64 engine(seed);
  for (std::size_t n = 0; n < static_cast<std::size_t>(rounds) * benchmarks; ++n) {
    std::vector<std::size_t> order(managers);
    for (std::size_t i = 0; i < managers; ++i) order[i] = i;
    // A Fisher-Yates shuffle from the end: with 3 managers, slot 2 is swapped with one of slots 0
    // to 2, then slot 1 with slot 0 or 1.
    for (std::size_t i = managers; i > 1; --i) std::swap(order[i - 1], order[engine() % i]);
    orders_.push_back(std::move(order));
  }
}

// ---- The clock ----

TRoundsClock::TRoundsClock(int rounds, std::size_t benchmarks, std::size_t managers)
    : rounds_(rounds), benchmarks_(benchmarks), managers_(managers), sums_(benchmarks), counts_(benchmarks) {}

void TRoundsClock::Record(std::size_t benchmark, double seconds) {
  ++done_;
  spent_ += seconds;
  sums_.at(benchmark) += seconds;
  ++counts_.at(benchmark);
}

double TRoundsClock::Remaining() const {
  if (done_ == 0) return 0;
  const double overall = spent_ / static_cast<double>(done_);
  double remaining = 0;
  const std::size_t total = static_cast<std::size_t>(rounds_) * benchmarks_ * managers_;
  for (std::size_t run = done_; run < total; ++run) {
    // With 3 managers and 2 benchmarks, run 7 gives 7 / 3 = 2 and 2 % 2 = 0: the first benchmark,
    // in the second round.
    const std::size_t benchmark = run / managers_ % benchmarks_;
    remaining += counts_[benchmark] > 0 ? sums_[benchmark] / counts_[benchmark] : overall;
  }
  return remaining;
}

std::string DurationText(double seconds) {
  // Rounding comes before the unit is chosen, so 59.6 prints as "1 min 00 s" and not as 60 s.
  const long long whole = std::llround(std::max(seconds, 0.0));
  char text[48];
  if (whole >= 3600) std::snprintf(text, sizeof text, "%lld h %02lld min", whole / 3600, whole / 60 % 60);
  else if (whole >= 60) std::snprintf(text, sizeof text, "%lld min %02lld s", whole / 60, whole % 60);
  else std::snprintf(text, sizeof text, "%lld s", whole);
  return text;
}
