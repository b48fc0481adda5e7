// Interleaved rounds of a comparison: which benchmarks run, in which order the
// managers take their turn in each round and benchmark (a fresh shuffle from a seed
// that can be given back), and how long what remains will take.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "framework/BenchmarkClassUnit.h"

// The benchmarks of a selection "NAME|GROUP|...": a benchmark's display name, or a
// score group's name ("Category: Multi-threaded cross-thread free", "All", ...), which
// stands for the group's default benchmarks (all of its benchmarks where none is a
// default one); in registry order, each once. An empty selection is every default
// benchmark. Raises EQuillbarError naming an entry that is neither.
std::vector<const TBenchmarkClass*> SelectBenchmarks(const std::string& selection);

// The order of the managers in every round and benchmark.
class TRoundsOrder {
 public:
  TRoundsOrder(std::uint64_t seed, int rounds, std::size_t benchmarks, std::size_t managers);
  // A permutation of 0 .. managers - 1.
  const std::vector<std::size_t>& Managers(int round, std::size_t benchmark) const {
    return orders_.at(static_cast<std::size_t>(round) * benchmarks_ + benchmark);
  }

 private:
  std::size_t benchmarks_;
  std::vector<std::vector<std::size_t>> orders_;
};

// The time spent and an estimate of what remains: a run still to come takes as long
// as the runs of its benchmark took so far, or the mean of every run before any of
// its benchmark ran.
class TRoundsClock {
 public:
  TRoundsClock(int rounds, std::size_t benchmarks, std::size_t managers);
  void Record(std::size_t benchmark, double seconds);
  double Spent() const { return spent_; }
  // Seconds for the runs after the ones recorded, which go in order: the rest of the
  // current round and benchmark, then the benchmarks after it, then the later rounds.
  double Remaining() const;

 private:
  int rounds_;
  std::size_t benchmarks_, managers_;
  std::size_t done_ = 0;
  double spent_ = 0;
  std::vector<double> sums_;
  std::vector<int> counts_;
};

// "1 h 02 min", "4 min 05 s", "12 s".
std::string DurationText(double seconds);
