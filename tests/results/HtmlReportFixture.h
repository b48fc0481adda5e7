// The fixture of the comparison page's tests: a results file of three managers with
// repeated runs, and every file the page reads beside it.
#pragma once
#include <string>
#include <vector>

extern const std::vector<std::string> FixtureManagers;
// Two of "Single Thread ReallocMem" (registry order: "ReallocMem benchmark" first) and
// one of "Multi-threaded GetMem and FreeMem".
extern const std::string FixtureRealloc, FixtureUpsize, FixtureThreads;
std::vector<std::string> FixtureBenchmarks();
constexpr int FixtureRepeats = 3;
constexpr int FixtureRowsPerRun = 3;

// Three managers, three runs each of every benchmark (the resident figure only for two
// of them), a timeline of the multi-threaded benchmark, a latency run, live bytes of the
// program's version, validation and hardening outcomes and an environment report naming
// the processor. Each manager's ticks are multiplied by its slowdown. glibc is slowest
// in "ReallocMem benchmark" by far and nearly the best in "Small upsize benchmark": sorted by
// glibc's time, the group's first row changes.
void WriteHtmlReportFixture(const std::string& resultsFile, const std::string& processor, const std::string& version,
                            const std::vector<int>& slowdown = {1, 1, 1});

// The python3 of PATH, as a person's shell finds it.
std::string PythonOnPath();
