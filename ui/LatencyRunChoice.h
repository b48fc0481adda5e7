// The main window's "Latency run" choice beside the run buttons: when checked, the run
// commands time every heap call of each benchmark's span in its child, show the
// ladder on the progress page and keep it beside the results file instead of a row.
#pragma once
#include <QCheckBox>
#include <string>
#include <vector>

#include "framework/RunProtocol.h"
#include "results/LatencyRuns.h"

class TLatencyRunChoice : public QCheckBox {
  Q_OBJECT

 public:
  explicit TLatencyRunChoice(QWidget* parent = nullptr);

  // The measurer of the run command: the ordinary children of childCommand, or, when
  // checked, latency children, whose figures the choice takes. A latency run needs
  // children: with an empty command it fails.
  TBenchmarkMeasurer Measurer(const std::vector<std::string>& childCommand);
  // For the record of a latency run: shows its figures through host, keeps them beside
  // the results file and returns true; false for an ordinary run's record.
  bool KeepRecord(const TRunRecord& record, const std::string& resultsFile, TRunHost& host);

 private:
  bool latencyRun_ = false;
  TLatencyRunKeeper keeper_;
};
