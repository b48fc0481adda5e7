// The counting run of a benchmark: once, in a child process of the running executable,
// outside any timed run, under the live-bytes table; the child prints the span's live
// bytes and the parent reads them.
#pragma once
#include <string>
#include <vector>

#include "framework/BenchmarkClassUnit.h"
#include "framework/LiveBytesEntryPoints.h"

// The hidden console option of the counting child, given a benchmark's display name.
constexpr const char* LiveBytesChildOption = "--live-bytes-child";

// Child side: counts the named benchmark's live bytes and prints them. Returns the
// exit code: 0 after a count, 1 after an error or a skip, 2 for an unknown name.
int RunLiveBytesChild(const std::string& name);

// The live bytes of one run in this process: the peak from the instance's creation to
// the end of its span, and what the span left live beside what the instance made.
TLiveBytes CountLiveBytes(const TBenchmarkClass& benchmarkClass);

// How many counting runs a benchmark gets: its live maximum depends on how its threads
// interleave, so a multi-threaded one is counted 3 times and the largest kept.
int LiveBytesRuns(const TBenchmarkClass& benchmarkClass);

// Parent side: LiveBytesRuns counts in children started with command (the program and
// the hidden option); the largest peak is kept, with the end figure of its run. Raises
// EQuillbarError with the child's message when a count fails.
TLiveBytes CountLiveBytesInChild(const std::vector<std::string>& command, const TBenchmarkClass& benchmarkClass);
