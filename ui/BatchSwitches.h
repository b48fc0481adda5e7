// The command-line switches that make the main window run unattended.
#pragma once
#include <string>
#include <vector>

// What the first present one of "B", "V", "RV", "EV" asks for.
enum class TBatchAction { None, Benchmarks, BothValidations, Validations, ExtraValidations };

struct TBatchSwitches {
  bool SmokeTest = false;     // close at once; nothing else is examined
  bool ClearResults = false;  // "C": delete all results first
  TBatchAction Action = TBatchAction::None;
  // "R:N": each benchmark of the batch runs N times; 0 when the number is not valid.
  int RunsPerBenchmark = 1;
};

// True when some argument is "-name" or "/name", the name in any letter case.
bool IsSwitchPresent(const std::vector<std::string>& args, const std::string& name);

// The switches in the order they are examined; arguments that are no switch are ignored.
TBatchSwitches ReadBatchSwitches(const std::vector<std::string>& args);

// The arguments that are none of the switches, in their order.
std::vector<std::string> UnknownSwitches(const std::vector<std::string>& args);

// One line per switch with what it does, for --help and for a refused command line.
std::vector<std::string> BatchSwitchHelp();

// Without a display nobody can use or close the window: the command line must be a
// batch that ends by itself, made of known switches only. Returns the reason (with the
// list of switches) when it is not, else nothing.
std::string RefuseHeadlessCommandLine(const std::vector<std::string>& args);
