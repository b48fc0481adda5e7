// Latency runs from the console: --latency runs the named benchmarks in children that
// time their heap calls and keeps each run's figures beside the results file (never a
// row); --latency-report shows the latest run of each manager side by side.
#include <cstdio>
#include <optional>

#include "app/ConsoleCommands.h"
#include "app/ConsoleFrontEnd.h"
#include "framework/BenchmarkChild.h"
#include "framework/BenchmarkClassUnit.h"
#include "framework/BuildNames.h"
#include "framework/LatencyEntryPoints.h"
#include "results/BenchmarkResults.h"
#include "results/LatencyRuns.h"

namespace {

// Prints the progress lines; a measured run's figures are printed and saved.
class TLatencyConsoleHost : public TRunHost {
 public:
  explicit TLatencyConsoleHost(std::string resultsFile) : resultsFile_(std::move(resultsFile)) {}
  // The measurer comes from the same keeper that RecordResult hands the record to, so a batch must
  // use the measurer and the host of one object, as ConsoleLatency does.
  TBenchmarkMeasurer Measurer(std::uint32_t every) { return keeper_.Measurer(OwnBenchmarkChildCommand(), every); }
  void ShowProgressPage() override {}
  void AppendProgressLine(const std::string& line) override {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
  }
  void ReplaceLastProgressLine(const std::string& line) override { AppendProgressLine(line); }
  void Pump() override {}
  void RecordResult(const TRunRecord& record) override { keeper_.Keep(record, resultsFile_, *this); }

 private:
  std::string resultsFile_;
  TLatencyRunKeeper keeper_;
};

}  // namespace

int ConsoleLatency(const std::vector<std::string>& args) {
  std::vector<std::string> names = args;
  std::uint32_t every = 1;
  // --every is recognised as the first argument only; further back it would be looked up as a
  // benchmark name.
  if (!names.empty() && names.front() == "--every") {
    const std::optional<std::uint32_t> parsed = names.size() >= 2 ? ParseLatencyEvery(names[1]) : std::nullopt;
    if (!parsed) {
      std::fprintf(stderr, "--every needs a number from 1 to %u\n", MaximumLatencyEvery);
      return 2;
    }
    every = *parsed;
    // Leaves nothing but benchmark names. Two elements are sure to be there, since parsed has a
    // value only when names held at least two.
    names.erase(names.begin(), names.begin() + 2);
  }
  if (names.empty()) {
    std::fprintf(stderr, "--latency needs at least one benchmark name (see --list)\n");
    return 2;
  }
  const std::optional<std::vector<const TBenchmarkClass*>> classes = BenchmarkClassesNamed(names);
  if (!classes) return 2;
  TResultsList results;
  // Called ahead of the batch so that an exception from it costs no measuring time; RunConsole
  // prints it and returns 1. The list itself receives no record here and otherwise serves for its
  // file name.
  results.CheckCanRecord();
  TLatencyConsoleHost host(results.FileName());
  // Runs each named benchmark once; the exit code is 0 only when all of them ran.
  return RunConsoleBatch(*classes, 1, host, host.Measurer(every)) ? 0 : 1;
}

int ConsoleLatencyReport(const std::vector<std::string>& args) {
  bool json = false;
  std::string benchmark;
  for (const std::string& arg : args) {
    // The flag also guards against repetition: a second --json fails this test and the next one,
    // and is refused like an unknown option. The same holds for a second benchmark name.
    if (arg == "--json" && !json) {
      json = true;
    } else if (arg.rfind("--", 0) != 0 && benchmark.empty()) {
      benchmark = arg;
    } else {
      std::fprintf(stderr, "--latency-report takes a benchmark name and --json, not '%s'\n", arg.c_str());
      return 2;
    }
  }
  const std::string file = ResultsFile();
  std::vector<std::string> unreadable;
  const std::vector<TLatencyRun> latest = LatestLatencyRuns(LoadLatencyRuns(file, unreadable), benchmark);
  // The names of files left out go to standard error, which keeps the JSON on standard output
  // parseable.
  for (const std::string& name : unreadable) std::fprintf(stderr, "Not a latency run, left out: %s\n", name.c_str());
  // Comes before the test for an empty list, so a script gets JSON even when there is no latency
  // run, not the sentence meant for a reader.
  if (json) {
    const std::string text = LatencyReportJson(latest);
    std::fwrite(text.data(), 1, text.size(), stdout);
    return 0;
  }
  if (latest.empty()) {
    // The joined string is a temporary that lives until the printf call has ended, so its c_str()
    // stays valid for the call.
    std::printf("No latency run%s in %s (run one with --latency NAME).\n",
                benchmark.empty() ? "" : (" of " + benchmark).c_str(), LatencyFolder(file).c_str());
    return 0;
  }
  for (const std::string& line : LatencyReportTable(latest)) std::printf("%s\n", line.c_str());
  return 0;
}
