// The hidden option behind scripts/child-overhead.sh: what running a benchmark in a
// child process adds around its timed span, against a run in this process.
#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "app/ConsoleCommands.h"
#include "framework/BenchmarkChild.h"
#include "platform/Clock.h"
#include "results/BenchmarkResults.h"

namespace {

constexpr int Repeats = 5;

// Keeps the progress quiet and notes when the row was recorded; the rows go into a
// scratch results file, removed afterwards, as a run writes its rows when recorded.
class TTimingHost : public TRunHost {
 public:
  explicit TTimingHost(const std::string& resultsFile) : results_(resultsFile) {}
  void ShowProgressPage() override {}
  void AppendProgressLine(const std::string&) override {}
  void ReplaceLastProgressLine(const std::string&) override {}
  void Pump() override {}
  void RecordResult(const TRunRecord& record) override {
    results_.AddRunRecord(record);
    RecordedNs = QueryPerformanceCounter();
  }
  std::int64_t RecordedNs = 0;

 private:
  TResultsList results_;
};

// Medians over Repeats runs, in ms.
struct TTimes {
  double Before;       // from asking for the run to the timed span
  double Launch;       // of which: until the process that runs it was ready
  double Creation;     // of which: creating the instance
  double After;        // from the end of the span to the recorded row
  double Destruction;  // of which: destroying the instance
  double Return;       // of which: from the destroyed instance to the recorded row
};

TTimes Measure(const TBenchmarkClass& benchmarkClass, const TBenchmarkMeasurer& measure,
               const std::string& resultsFile) {
  std::vector<double> figures[6];
  for (int i = 0; i < Repeats; ++i) {
    TBenchmarkMeasurement m;
    TTimingHost host(resultsFile);
    RunSingleBenchmark(benchmarkClass, host, [&](const TBenchmarkClass& c) { return m = measure(c); });
    if (m.Skipped) throw EQuillbarError(benchmarkClass.GetBenchmarkName() + " was skipped");
    const std::int64_t spans[6] = {m.SpanStartNs - m.StartedNs, m.ReadyNs - m.StartedNs,
                                   m.CreatedNs - m.ReadyNs,     host.RecordedNs - m.SpanEndNs,
                                   m.DestroyedNs - m.SpanEndNs, host.RecordedNs - m.DestroyedNs};
    for (int f = 0; f < 6; ++f) figures[f].push_back(static_cast<double>(spans[f]) / 1e6);
  }
  double medians[6];
  for (int f = 0; f < 6; ++f) {
    std::sort(figures[f].begin(), figures[f].end());
    medians[f] = figures[f][figures[f].size() / 2];
  }
  return {medians[0], medians[1], medians[2], medians[3], medians[4], medians[5]};
}

}  // namespace

int ConsoleChildOverhead(const std::vector<std::string>& args) {
  if (args.empty()) {
    std::fprintf(stderr, "--child-overhead needs at least one benchmark name\n");
    return 2;
  }
  const TBenchmarkMeasurer inChild = BenchmarkMeasurer(OwnBenchmarkChildCommand());
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("quillbar-child-overhead-" + std::to_string(QueryPerformanceCounter()));
  std::filesystem::create_directory(folder);
  struct TRemove {
    std::filesystem::path Folder;
    ~TRemove() {
      std::error_code ignored;
      std::filesystem::remove_all(Folder, ignored);
    }
  } remove{folder};
  const std::string resultsFile = (folder / "results.csv").string();
  for (const std::string& name : args) {
    const NativeInt index = FindBenchmarkByName(name);
    if (index < 0) {
      std::fprintf(stderr, "Unknown benchmark '%s' (see --list for the names)\n", name.c_str());
      return 2;
    }
    const TTimes child = Measure(*BenchmarkRegistry[index], inChild, resultsFile);
    const TTimes here = Measure(*BenchmarkRegistry[index], MeasureBenchmark, resultsFile);
    // Creating and destroying the instance are the benchmark's own work in either
    // process; a run in this process is also disturbed by the heap that the runs
    // before it left, so only the harness's own stretches are compared.
    const double addedBefore = child.Launch - here.Launch;
    const double addedAfter = child.Return - here.Return;
    std::printf("%s\n  start to span: child %.1f ms (process start %.1f, creation %.1f), in process %.1f ms "
                "(creation %.1f)\n  span to row:   child %.1f ms (destruction %.1f, rest %.1f), in process %.1f ms "
                "(destruction %.1f)\n  the child adds %.1f ms before and %.1f ms after the span: %.1f ms\n",
                name.c_str(), child.Before, child.Launch, child.Creation, here.Before, here.Creation, child.After,
                child.Destruction, child.Return, here.After, here.Destruction, addedBefore, addedAfter,
                addedBefore + addedAfter);
    if (addedBefore < 0 || addedAfter < 0)
      std::printf("  (a negative figure is noise: the two runs differ by more than the child adds)\n");
    std::fflush(stdout);
  }
  return 0;
}
