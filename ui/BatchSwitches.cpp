/*
 * Turns the window's command-line arguments into a batch request and explains the switches to the
 * user. ReadBatchSwitches and UnknownSwitches both rest on the same two matchers, one for fixed
 * names and one for the runs switch with its number, so what is read and what is reported as
 * unknown agree. RefuseHeadlessCommandLine combines both results with the help lines into one
 * message. Nothing here keeps state between calls.
 */
#include "ui/BatchSwitches.h"

#include <optional>
#include <string_view>

#include "framework/RunProtocol.h"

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

namespace {

// "-R:N" or "/r:N", whatever N is: its value is checked where it is read.
bool IsRunsSwitch(const std::string& arg) {
  // Three characters are enough, so "-R:" with no number still counts as this switch, and
  // substr(3) on a match stays within the string.
  return arg.size() >= 3 && (arg[0] == '-' || arg[0] == '/') && AsciiLower(arg[1]) == 'r' && arg[2] == ':';
}

}  // namespace

bool IsSwitchPresent(const std::vector<std::string>& args, const std::string& name) {
  for (const std::string& arg : args) {
    if (arg.empty() || (arg[0] != '-' && arg[0] != '/')) continue;
    // Only one prefix character is dropped and the whole rest must match: "/rv" matches "RV" but
    // not "V", and "--B" matches nothing.
    if (EqualsIgnoringCase(std::string_view(arg).substr(1), name)) return true;
  }
  return false;
}

namespace {

// Feeds both the help and the check for unknown switches; what a switch does is decided separately
// in ReadBatchSwitches, so a new one needs both places.
const struct {
  const char* Name;
  const char* Help;
} Switches[] = {
    {"B", "run all default benchmarks, save the results, write the summary, end"},
    {"V", "run the normal, then the extra validation list, end"},
    {"RV", "run the normal validation list, end"},
    {"EV", "run the extra validation list, end"},
    {"C", "delete all results first (alone, the window stays open)"},
    {"SmokeTest", "open the window and close it at once"},
};

}  // namespace

std::vector<std::string> UnknownSwitches(const std::vector<std::string>& args) {
  std::vector<std::string> unknown;
  for (const std::string& arg : args) {
    bool known = IsRunsSwitch(arg);
    for (const auto& candidate : Switches) known = known || IsSwitchPresent({arg}, candidate.Name);
    if (!known) unknown.push_back(arg);
  }
  return unknown;
}

std::vector<std::string> BatchSwitchHelp() {
  std::vector<std::string> lines;
  for (const auto& candidate : Switches) {
    std::string name = std::string("-") + candidate.Name;
    // Pads to the column where the "-R:N" text starts; resize would cut a name longer than 12
    // letters.
    name.resize(13, ' ');
    lines.push_back(name + candidate.Help);
  }
  lines.push_back("-R:N         run each benchmark N times (1 to " + std::to_string(MaximumRunsPerBenchmark) +
                  ", sets \"Runs per benchmark\")");
  lines.push_back("Switches begin with \"-\" or \"/\" in any letter case; of B, V, RV and EV the first present one decides.");
  return lines;
}

// An unknown switch is reported before a missing action. "-C" alone is refused, while "-B -R:0"
// passes, as the number is not checked here.
std::string RefuseHeadlessCommandLine(const std::vector<std::string>& args) {
  const std::vector<std::string> unknown = UnknownSwitches(args);
  const TBatchSwitches switches = ReadBatchSwitches(args);
  std::string reason;
  if (!unknown.empty()) reason = "Unknown switch '" + unknown.front() + "'";
  else if (!switches.SmokeTest && switches.Action == TBatchAction::None)
    reason = "Without a display the window needs a switch that ends it";
  else return {};
  reason += ". The switches are:";
  for (const std::string& line : BatchSwitchHelp()) reason += "\n  " + line;
  reason += "\nThe console commands are listed by --help.";
  return reason;
}

TBatchSwitches ReadBatchSwitches(const std::vector<std::string>& args) {
  TBatchSwitches switches;
  if (IsSwitchPresent(args, "SmokeTest")) {
    switches.SmokeTest = true;
    return switches;
  }
  switches.ClearResults = IsSwitchPresent(args, "C");
  for (const std::string& arg : args)
    if (IsRunsSwitch(arg)) {
      // The last runs switch wins, even when its number is invalid and yields 0.
      const std::optional<int> runs = ParseRunsPerBenchmark(arg.substr(3));
      switches.RunsPerBenchmark = runs ? *runs : 0;
    }
  static const struct {
    const char* Name;
    TBatchAction Action;
  } actions[] = {{"B", TBatchAction::Benchmarks},
                 {"V", TBatchAction::BothValidations},
                 {"RV", TBatchAction::Validations},
                 {"EV", TBatchAction::ExtraValidations}};
  // The table's order decides, not the command line's: "-EV -B" runs the benchmarks.
  for (const auto& candidate : actions) {
    if (IsSwitchPresent(args, candidate.Name)) {
      switches.Action = candidate.Action;
      break;
    }
  }
  return switches;
}
