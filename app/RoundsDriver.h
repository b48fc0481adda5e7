// The driver of interleaved rounds: in each round every benchmark runs once for every
// manager, the managers in a fresh random order per benchmark and round, each run in
// the build of its manager (`--run`), which records its own row in the shared results
// file.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// A manager of the comparison and the command that runs a benchmark of its build (the
// executable, and for a preload library its options).
struct TRoundsManager {
  std::string Name;
  std::vector<std::string> Command;
};

// The linked builds beside the running executable (quillbar-vu-NAME), named by their
// --version, then every library of an allocator list ("name<TAB>path" lines, as the
// scripts' read_allocators writes them; empty for none) through the preload build.
// Raises EQuillbarError when a build cannot tell its name or the list is unreadable.
std::vector<TRoundsManager> ComparedManagers(const std::string& allocatorList);

struct TRoundsOutcome {
  int Runs = 0;                       // runs that recorded a row
  std::vector<std::string> Failures;  // "round r, NAME, MANAGER: why", for every run without a row
  bool AllEnded = true;               // false when a run's process ended abnormally
};

// Runs `rounds` rounds of the named benchmarks for every manager in the order the seed
// gives, with the settle pause between runs; progress goes to the stream.
TRoundsOutcome RunRounds(const std::vector<TRoundsManager>& managers, const std::vector<std::string>& benchmarks,
                         int rounds, std::uint64_t seed, std::FILE* progress = stdout);
