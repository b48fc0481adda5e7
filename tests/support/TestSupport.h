// Small pieces shared by the tests: the built managers and their executables, scratch
// folders, and a run host that collects what a run shows.
#pragma once
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "framework/BenchmarkClassUnit.h"
#include "framework/RunProtocol.h"
#include "results/RegionalSettings.h"
#include "tests/support/ChildProcess.h"

// The managers this build made an executable for, in build order.
std::vector<std::string> BuiltManagers();

// build/bin/quillbar-vu-<manager>.
std::string ManagerExecutable(const std::string& manager);

// A folder of its own under the temporary folder, removed with everything in it at
// the end; optionally the current folder for its lifetime.
class TScratchFolder {
 public:
  explicit TScratchFolder(bool makeCurrent = false);
  ~TScratchFolder();
  TScratchFolder(const TScratchFolder&) = delete;
  TScratchFolder& operator=(const TScratchFolder&) = delete;

  // The folder with a trailing '/'.
  std::string Path() const { return path_.string() + "/"; }
  std::string File(const std::string& name) const { return (path_ / name).string(); }
  // Copies a built executable into the folder (so that its results and summary files
  // land here) and returns the copy's path.
  std::string CopyExecutable(const std::string& executable) const;
  // The same, with a link to the window's library beside the copy.
  std::string CopyExecutableWithWindow(const std::string& executable) const;

 private:
  std::filesystem::path path_;
  std::filesystem::path savedCurrent_;
};

// Sets or removes an environment variable for its lifetime.
class TScopedVariable {
 public:
  TScopedVariable(const char* name, const std::optional<std::string>& value);
  ~TScopedVariable();
  TScopedVariable(const TScopedVariable&) = delete;
  TScopedVariable& operator=(const TScopedVariable&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// Records the settle pauses for its lifetime instead of sleeping them, with the pauses
// setting given (nothing: unset, the default).
class TCountedSettlePauses {
 public:
  explicit TCountedSettlePauses(const std::optional<std::string>& setting = std::nullopt);
  ~TCountedSettlePauses();
  TCountedSettlePauses(const TCountedSettlePauses&) = delete;
  TCountedSettlePauses& operator=(const TCountedSettlePauses&) = delete;
  // The lengths slept, in order.
  const std::vector<std::uint32_t>& Slept() const;

 private:
  TScopedVariable setting_;
  void (*saved_)(std::uint32_t ms);
};

// Collects the progress lines and the records of runs.
struct TCollectingRunHost : TRunHost {
  std::vector<std::string> Lines;
  std::vector<TRunRecord> Records;
  int Pumps = 0;
  int PageShown = 0;
  void ShowProgressPage() override { ++PageShown; }
  void AppendProgressLine(const std::string& line) override { Lines.push_back(line); }
  void ReplaceLastProgressLine(const std::string& line) override { Lines.back() = line; }
  void Pump() override { ++Pumps; }
  void RecordResult(const TRunRecord& record) override { Records.push_back(record); }
};

// One benchmark run by a built executable's "--run", from a copy in a scratch folder
// (so that its results and summary files stay out of the build), and what its
// progress lines show.
struct TConsoleBenchmarkRun {
  TChildResult Child;
  int Started = 0;                    // "HH:nn:ss Running Benchmark: NAME..." lines
  std::vector<std::uint64_t> MTicks;  // one per result line of the benchmark
  std::vector<std::int64_t> PeakKB;
  std::vector<std::int64_t> PeakResidentKB;
};

// env as for RunChild; a time limit above 0 ends a run that hangs (killed, exit 124).
TConsoleBenchmarkRun RunBenchmarkThroughConsole(const std::string& manager, const std::string& benchmark,
                                                const std::vector<std::string>& env = {},
                                                unsigned timeLimitSeconds = 0);

// Starts children processes at once, each running body(child) (a raised error fails
// it), and expects every one to end with exit code 0.
void RunInChildrenTogether(int children, const std::function<void(int child)>& body);

// How much longer comparing two names of 2 MB takes than of 128 KB, whatever bytes
// they hold (best of three each): about 16 when the comparison is linear.
double CompareTimeRatio(const TRegionalSettings& settings);

// A run that ended well: exit code 0, nothing on standard error, the benchmark
// started once and gave one result with a positive time.
void ExpectOneMeasuredRun(const TConsoleBenchmarkRun& run);

// A test name made of the given parts, every character but letters and digits as '_'.
std::string TestNameOf(const std::string& first, const std::string& second);

// What a benchmark class must answer without an instance.
struct TExpectedClassAnswers {
  const TBenchmarkClass* Class;
  std::string Name;
  std::string Description;
  double SpeedWeight;
  double RelativeWeight;
  TBenchmarkCategory Category;
  bool Default = true;
};

// Checks the answers, that the registry holds this very descriptor under the name,
// and that a fresh instance of exactly this class can run, with no peak yet.
void ExpectClassAnswers(const TExpectedClassAnswers& expected);
