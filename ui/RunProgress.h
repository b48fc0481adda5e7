// The progress of a run command: which benchmark and run of how many, the time spent
// and an estimate of the time left, from the runs done so far and from earlier rows.
#pragma once
#include <functional>
#include <string>
#include <vector>

class TRunProgress {
 public:
  // benchmarks: the names in running order, each run runs times; priorSeconds(name):
  // one run's length from earlier rows, below 0 when there are none; pauseSeconds:
  // the pause that follows each run.
  TRunProgress(std::vector<std::string> benchmarks, int runs, std::function<double(const std::string&)> priorSeconds,
               double pauseSeconds);

  void Start(int benchmark, int run);
  // The run started last took seconds.
  void Done(double seconds);

  int TotalRuns() const { return static_cast<int>(benchmarks_.size()) * runs_; }
  int RunsDone() const { return done_; }
  // "Benchmark 2 of 4, run 1 of 2, elapsed 0:12, about 1:30 left".
  std::string Text(double elapsedSeconds) const;
  // Seconds left after the runs done, or below 0 when nothing tells yet.
  double SecondsLeft() const;

 private:
  double RunEstimate(const std::string& name) const;

  std::vector<std::string> benchmarks_;
  int runs_;
  std::function<double(const std::string&)> priorSeconds_;
  double pauseSeconds_;
  int benchmark_ = 0, run_ = 0, done_ = 0;
  std::vector<double> measured_;  // per benchmark: seconds of its runs done, summed
  std::vector<int> measuredRuns_;
};

// "0:07", "12:30", "1:02:03".
std::string FormatDuration(double seconds);
