// The replay of a user's own program: one benchmark per recorded log, "Usage Replay:
// NAME", playing logs/NAME.log beside the results file once on the calling thread.
// These benchmarks are not in the registry: they are made from their name on demand,
// outside the default batch and its scores.
#pragma once
#include <string>

#include "benchmarks/replay/ReplayBenchmarkUnit.h"

// The folder of the programs' logs: "logs/" in the data folder.
std::string ProgramLogsFolder();
// Where the log of the program NAME is kept.
std::string ProgramLogFile(const std::string& name);
// Why NAME cannot name a program's log (empty when it can): letters, digits and
// "._+-", not starting with ".", at most 64 characters.
std::string ProgramNameProblem(const std::string& name);

class TProgramReplayBenchmarkClass final : public TReplayBenchmarkClass {
 public:
  explicit TProgramReplayBenchmarkClass(std::string program) : program_(std::move(program)) {}
  TQuillbarDEVazezmark* Create() const override;
  std::string GetBenchmarkName() const override { return ProgramReplayPrefix + program_; }
  std::string GetBenchmarkDescription() const override;
  const std::string& Program() const { return program_; }

 private:
  std::string program_;
};

class TProgramReplayBenchmark : public TReplayBenchmark {
 public:
  explicit TProgramReplayBenchmark(const TProgramReplayBenchmarkClass& benchmarkClass);
};

// The class of "Usage Replay: NAME" for a usable NAME (kept for the process's
// lifetime, one per name), else null; the finder of unregistered benchmarks.
const TBenchmarkClass* FindProgramReplay(const std::string& benchmarkName);
