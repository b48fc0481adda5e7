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
};

// True when some argument is "-name" or "/name", the name in any letter case.
bool IsSwitchPresent(const std::vector<std::string>& args, const std::string& name);

// The switches in the order they are examined; arguments that are no switch are ignored.
TBatchSwitches ReadBatchSwitches(const std::vector<std::string>& args);
