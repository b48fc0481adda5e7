/*
 * Turns a check box into the choice of how a run command measures: Measurer picks ordinary or
 * latency children, and KeepRecord later routes a record by that same decision.
 */
#include "ui/LatencyRunChoice.h"

#include "framework/BenchmarkChild.h"
#include "platform/Errors.h"
#include "results/LiveBytesFile.h"

TLatencyRunChoice::TLatencyRunChoice(QWidget* parent) : QCheckBox(QStringLiteral("Latency run"), parent) {
  setToolTip(QStringLiteral("Time every heap call of the benchmarks' timed spans; the figures are kept beside "
                            "the results file, never as rows, and show in the graphs window's \"Latency\" chart"));
}

TBenchmarkMeasurer TLatencyRunChoice::Measurer(const std::vector<std::string>& childCommand) {
  // Fixed here until the next call, so that toggling the box during a run cannot send its records
  // the other way.
  latencyRun_ = isChecked();
  if (!latencyRun_) return BenchmarkMeasurer(childCommand, IdleSampleChoice());
  if (childCommand.empty()) throw EQuillbarError("A latency run needs a child process for every benchmark");
  return keeper_.Measurer(childCommand, 1);
}

bool TLatencyRunChoice::KeepRecord(const TRunRecord& record, const std::string& resultsFile, TRunHost& host) {
  if (!latencyRun_) return false;
  keeper_.Keep(record, resultsFile, host);
  return true;
}
