// The hidden option behind scripts/child-overhead.sh: what running a benchmark in a
// child process adds around its timed span, against a run in this process, with the
// stretch after the span broken down (the child's end, the row, its timeline file).
#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "app/ConsoleCommands.h"
#include "framework/BenchmarkChild.h"
#include "platform/Clock.h"
#include "results/BenchmarkResults.h"
#include "results/RunStatistics.h"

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
    RecordingNs = QueryPerformanceCounter();
    results_.AddRunRecord(record);
    RecordedNs = QueryPerformanceCounter();
    TimelineNs = results_.LastTimelineSaveNs();
  }
  std::int64_t RecordingNs = 0, RecordedNs = 0, TimelineNs = 0;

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
  double End;          // of which: until the measurement was here (a child's end)
  double Row;          // of which: writing the row into the results file
  double Timeline;     // of which: writing the row's timeline file
};

// startUps gets each run's start up to the span without the instance's creation.
TTimes Measure(const TBenchmarkClass& benchmarkClass, const TBenchmarkMeasurer& measure,
               const std::string& resultsFile, std::vector<double>& startUps) {
  constexpr int Figures = 9;
  std::vector<double> figures[Figures];
  for (int i = 0; i < Repeats; ++i) {
    TBenchmarkMeasurement m;
    std::int64_t measuredNs = 0;
    TTimingHost host(resultsFile);
    RunSingleBenchmark(benchmarkClass, host, [&](const TBenchmarkClass& c) {
      m = measure(c);
      measuredNs = QueryPerformanceCounter();
      return m;
    });
    if (m.Skipped) throw EQuillbarError(benchmarkClass.GetBenchmarkName() + " was skipped");
    const std::int64_t recording = host.RecordedNs - host.RecordingNs;
    const std::int64_t spans[Figures] = {m.SpanStartNs - m.StartedNs,    m.ReadyNs - m.StartedNs,
                                         m.CreatedNs - m.ReadyNs,        host.RecordedNs - m.SpanEndNs,
                                         m.DestroyedNs - m.SpanEndNs,    host.RecordedNs - m.DestroyedNs,
                                         measuredNs - m.DestroyedNs,     recording - host.TimelineNs,
                                         host.TimelineNs};
    for (int f = 0; f < Figures; ++f) figures[f].push_back(static_cast<double>(spans[f]) / 1e6);
    startUps.push_back(static_cast<double>(m.SpanStartNs - m.StartedNs - (m.CreatedNs - m.ReadyNs)) / 1e6);
  }
  double medians[Figures];
  for (int f = 0; f < Figures; ++f) medians[f] = MedianOf(figures[f]);
  return {medians[0], medians[1], medians[2], medians[3], medians[4],
          medians[5], medians[6], medians[7], medians[8]};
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
  std::vector<double> childStartUps, ignored;
  for (const std::string& name : args) {
    const NativeInt index = FindBenchmarkByName(name);
    if (index < 0) {
      std::fprintf(stderr, "Unknown benchmark '%s' (see --list for the names)\n", name.c_str());
      return 2;
    }
    const TTimes child = Measure(*BenchmarkRegistry[index], inChild, resultsFile, childStartUps);
    const TTimes here = Measure(*BenchmarkRegistry[index], MeasureBenchmark, resultsFile, ignored);
    // Creating and destroying the instance are the benchmark's own work in either
    // process; a run in this process is also disturbed by the heap that the runs
    // before it left, so only the harness's own stretches are compared.
    const double addedBefore = child.Launch - here.Launch;
    const double addedAfter = child.Return - here.Return;
    std::printf("%s\n  start to span: child %.1f ms (process start %.1f, creation %.1f), in process %.1f ms "
                "(creation %.1f)\n  span to row:   child %.1f ms (destruction %.1f, rest %.1f: end %.1f, row %.1f, "
                "timeline %.1f), in process %.1f ms (destruction %.1f)\n"
                "  the child adds %.1f ms before and %.1f ms after the span: %.1f ms\n",
                name.c_str(), child.Before, child.Launch, child.Creation, here.Before, here.Creation, child.After,
                child.Destruction, child.Return, child.End, child.Row, child.Timeline, here.After, here.Destruction,
                addedBefore, addedAfter, addedBefore + addedAfter);
    if (addedBefore < 0 || addedAfter < 0)
      std::printf("  (a negative figure is noise: the two runs differ by more than the child adds)\n");
    std::fflush(stdout);
  }
  std::printf("child start-up to span (creation left out): median %.1f ms of %zu runs (goal: at most 8 ms)\n",
              MedianOf(childStartUps), childStartUps.size());
  return 0;
}
