/*
 * Counts the finished runs of a run command and turns their lengths into a time left. Start must
 * precede Done, which credits its seconds to the benchmark named last. SecondsLeft prices the runs
 * still due with RunEstimate, and Text puts the result into words.
 */
#include "ui/RunProgress.h"

#include <cmath>
#include <cstdio>

TRunProgress::TRunProgress(std::vector<std::string> benchmarks, int runs,
                           std::function<double(const std::string&)> priorSeconds, double pauseSeconds)
    : benchmarks_(std::move(benchmarks)),
      runs_(runs),
      priorSeconds_(std::move(priorSeconds)),
      pauseSeconds_(pauseSeconds),
      measured_(benchmarks_.size(), 0.0),
      measuredRuns_(benchmarks_.size(), 0) {}

void TRunProgress::Start(int benchmark, int run) {
  benchmark_ = benchmark;
  run_ = run;
}

void TRunProgress::Done(double seconds) {
  measured_[benchmark_] += seconds;
  ++measuredRuns_[benchmark_];
  ++done_;
}

// This command's own runs of the benchmark first, then earlier rows, then the mean of
// every run this command made.
double TRunProgress::RunEstimate(const std::string& name) const {
  // These totals cover every benchmark only when no own run ends the loop early, the one case in
  // which they are used.
  double all = 0;
  int allRuns = 0;
  for (std::size_t i = 0; i < benchmarks_.size(); ++i) {
    if (benchmarks_[i] == name && measuredRuns_[i] > 0) return measured_[i] / measuredRuns_[i];
    all += measured_[i];
    allRuns += measuredRuns_[i];
  }
  const double prior = priorSeconds_ ? priorSeconds_(name) : -1;
  if (prior >= 0) return prior;
  return allRuns > 0 ? all / allRuns : -1;
}

double TRunProgress::SecondsLeft() const {
  double left = 0;
  for (int i = 0; i < static_cast<int>(benchmarks_.size()); ++i) {
    const int runsLeft = runs_ - measuredRuns_[i];
    if (runsLeft <= 0) continue;
    const double estimate = RunEstimate(benchmarks_[i]);
    // A single benchmark without an estimate leaves the whole sum unknown, rather than too small.
    if (estimate < 0) return -1;
    // With 2 runs left, an estimate of 10 s and a pause of 3 s, this adds 26 s.
    left += runsLeft * (estimate + pauseSeconds_);
  }
  return left;
}

std::string TRunProgress::Text(double elapsedSeconds) const {
  std::string text = "Benchmark " + std::to_string(benchmark_ + 1) + " of " + std::to_string(benchmarks_.size()) +
                     ", run " + std::to_string(run_ + 1) + " of " + std::to_string(runs_) + ", elapsed " +
                     FormatDuration(elapsedSeconds);
  const double left = SecondsLeft();
  return text + (left < 0 ? ", time left not known yet" : ", about " + FormatDuration(left) + " left");
}

std::string FormatDuration(double seconds) {
  // Rounded before it is split, so 59.6 s gives "1:00" and not "0:60"; a negative length counts as
  // zero.
  const long total = std::lround(std::max(0.0, seconds));
  char text[32];
  if (total >= 3600)
    std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", total / 3600, total / 60 % 60, total % 60);
  else
    std::snprintf(text, sizeof text, "%ld:%02ld", total / 60, total % 60);
  return text;
}
