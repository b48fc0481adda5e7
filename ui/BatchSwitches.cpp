#include "ui/BatchSwitches.h"

#include <string_view>

namespace {

// Letter case is ignored for ASCII letters only, whatever the user's locale.
char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  return true;
}

}  // namespace

bool IsSwitchPresent(const std::vector<std::string>& args, const std::string& name) {
  for (const std::string& arg : args) {
    if (arg.empty() || (arg[0] != '-' && arg[0] != '/')) continue;
    if (EqualsIgnoringCase(std::string_view(arg).substr(1), name)) return true;
  }
  return false;
}

TBatchSwitches ReadBatchSwitches(const std::vector<std::string>& args) {
  TBatchSwitches switches;
  if (IsSwitchPresent(args, "SmokeTest")) {
    switches.SmokeTest = true;
    return switches;
  }
  switches.ClearResults = IsSwitchPresent(args, "C");
  static const struct {
    const char* Name;
    TBatchAction Action;
  } actions[] = {{"B", TBatchAction::Benchmarks},
                 {"V", TBatchAction::BothValidations},
                 {"RV", TBatchAction::Validations},
                 {"EV", TBatchAction::ExtraValidations}};
  for (const auto& candidate : actions) {
    if (IsSwitchPresent(args, candidate.Name)) {
      switches.Action = candidate.Action;
      break;
    }
  }
  return switches;
}
