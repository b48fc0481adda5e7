// One benchmark in a child process of the running executable: the child's side (run
// it, report the measurement or the error on standard output) and the parent's side
// (start the child with the address-space budget, wait for it within a time limit,
// read its report).
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "framework/RunProtocol.h"
#include "platform/Process.h"

// The hidden console option that runs one benchmark, given by its display name.
constexpr const char* BenchmarkChildOption = "--benchmark-child";
// Put before the name, "--latency-every N" makes it a latency run's child, which times
// one heap call in N of the span.
constexpr const char* LatencyEveryOption = "--latency-every";
// Put before the name, "--idle-sample" makes the child wait the idle second after the
// span and sample its resident set again.
constexpr const char* IdleSampleOption = "--idle-sample";

// Child side: measures the named benchmark and writes its report. Returns the exit
// code: 0 after a measurement or a skip, 1 after an error, 2 for an unknown name.
int RunBenchmarkChild(const std::string& name, bool idleSample = false);

// A child that runs longer is ended: QUILLBAR_BENCHMARK_TIME_LIMIT seconds, 1800 when
// it is not set. Raises an error for a setting that is not a positive number.
std::uint32_t BenchmarkChildTimeLimitMs();

// How a child ends after its report. Immediate (the default): at once, without exit
// handlers or static destructors, so that tearing down the program's libraries and
// their heap blocks is not added to the run. Normal (QUILLBAR_BENCHMARK_EXIT=normal):
// through the exit handlers, where a manager prints its own exit-time statistics
// (jemalloc's stats_print, mimalloc's MIMALLOC_SHOW_STATS). A sanitizer build always
// ends normally, so that its leak check runs. Raises an error for any other setting.
enum class TBenchmarkChildEnd { Immediate, Normal };
TBenchmarkChildEnd BenchmarkChildEnd();

// Parent side: runs command + {name} with the configured address-space budget and
// returns the child's measurement; an error, a signal, the time limit or a missing
// report raises EQuillbarError with the outcome text ("Out of memory", "ended by
// SIGSEGV", "stopped after the time limit of 1800 s", ...).
// With idleSample the child takes the idle sample; whether it did is remembered for
// the settle pause that follows (IdleSecondStandsInForPause).
TBenchmarkMeasurement MeasureBenchmarkInChild(const std::vector<std::string>& command,
                                              const TBenchmarkClass& benchmarkClass, std::uint32_t timeLimitMs,
                                              bool idleSample = false);

// What a child's end and report mean; raises as MeasureBenchmarkInChild does.
TBenchmarkMeasurement InterpretBenchmarkChild(const TProcessOutcome& process, std::uint32_t timeLimitMs);

// Which benchmarks take the idle sample; none when empty.
using TIdleSampleChoice = std::function<bool(const TBenchmarkClass&)>;

// A measurer that runs every benchmark in a child started with command (the program
// and the hidden option), within BenchmarkChildTimeLimitMs (read now), with the idle
// sample for the benchmarks that idle chooses; an empty command measures in this
// process.
TBenchmarkMeasurer BenchmarkMeasurer(const std::vector<std::string>& command, const TIdleSampleChoice& idle = {});

// The command of the running executable's benchmark children.
std::vector<std::string> OwnBenchmarkChildCommand();
// The command of a latency run's children that time one heap call in every, from an
// ordinary child command.
std::vector<std::string> LatencyChildCommand(std::vector<std::string> childCommand, std::uint32_t every);
// How often a latency run's child times a call (argv as main gets it): N of its
// "--latency-every N", 0 for any other process.
std::uint32_t LatencyChildEvery(int argc, char** argv);
