// The console front end: options beginning with "--", for scripting and batch use.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "framework/RunProtocol.h"

// A console command: its option, a usage line, and the function that runs it with
// the arguments after the option. Returns the process exit code.
struct TConsoleCommand {
  const char* Option;
  const char* Usage;  // empty for an option that --help does not list
  int (*Run)(const std::vector<std::string>& args);
};

// The table of commands (ConsoleCommands.cpp).
const std::vector<TConsoleCommand>& ConsoleCommands();

// True when argv[1] is a console option (begins with "--").
bool IsConsoleInvocation(int argc, char** argv);

// True when argv[1] is a hidden option that runs one benchmark or one validation for
// a parent process.
bool IsChildInvocation(int argc, char** argv);
// True when argv[1] runs a timed span as a benchmark child does (the child itself, or
// the harness-overhead benchmark's --timed-span), which keeps its usage samples.
bool KeepsUsageTimeline(int argc, char** argv);

// Runs the console option of argv; unknown options give exit code 2.
int RunConsole(int argc, char** argv);

class TResultsList;

// Prints progress lines on standard output; results go into the results list.
class TConsoleRunHost : public TRunHost {
 public:
  explicit TConsoleRunHost(TResultsList& results) : results_(results) {}
  void ShowProgressPage() override {}
  void AppendProgressLine(const std::string& line) override;
  void ReplaceLastProgressLine(const std::string& line) override;
  void Pump() override {}
  void RecordResult(const TRunRecord& record) override;

 private:
  TResultsList& results_;
};

// The registered classes of the display names in order; nothing after printing the
// first unknown name to standard error.
std::optional<std::vector<const TBenchmarkClass*>> BenchmarkClassesNamed(const std::vector<std::string>& names);

// The console's batch: each class runsPerBenchmark times, in order, with a settle pause
// between two runs. A benchmark that fails ends itself, not the batch; false when one
// failed. Errors of the host propagate.
bool RunConsoleBatch(const std::vector<const TBenchmarkClass*>& classes, int runsPerBenchmark, TRunHost& host,
                     const TBenchmarkMeasurer& measure);
