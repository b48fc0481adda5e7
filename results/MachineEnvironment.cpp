/*
 * Keeps a JSON description of the machine beside a results file and converts it to and from
 * TMachineEnvironment. KeepMachineEnvironment drives the rest: under the results file's lock it
 * loads the report kept so far, merges one manager into its list and, when something differs,
 * writes a fresh description with that list. Loading, comparing and writing have to stay under
 * that one lock, or two runs at once could drop each other's managers.
 */
#include "results/MachineEnvironment.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "framework/BuildNames.h"
#include "framework/SettlePauses.h"
#include "platform/AddressSpace.h"
#include "platform/Clock.h"
#include "platform/Errors.h"
#include "platform/Files.h"
#include "sysinfo/SystemInfoUnit.h"

using nlohmann::json;

std::string LocalTimeStamp() {
  const TLocalTime t = LocalNow();
  char text[32];
  std::snprintf(text, sizeof text, "%04d%02d%02d %02d:%02d:%02d", t.Year, t.Month, t.Day, t.Hour, t.Minute, t.Second);
  return text;
}

namespace {

json ToJson(const TMachineEnvironment& e) {
  json managers = json::array();
  for (const TManagerBuild& m : e.Managers) managers.push_back({{"name", m.Name}, {"library", m.Library}});
  return {{"processor", e.Processor}, {"os", e.OS},          {"compiler", e.Compiler}, {"budget", e.Budget},
          {"pauses", e.Pauses},       {"updated", e.Updated}, {"managers", managers}};
}

// The keys read with at() are required and raise a json exception when absent; those read with
// value() fall back to an empty string, so a report without them still loads.
TMachineEnvironment FromJson(const json& j) {
  TMachineEnvironment e;
  e.Processor = j.at("processor").get<std::string>();
  e.OS = j.at("os").get<std::string>();
  e.Compiler = j.at("compiler").get<std::string>();
  e.Budget = j.value("budget", "");
  e.Pauses = j.value("pauses", "");
  e.Updated = j.value("updated", "");
  for (const json& m : j.at("managers")) e.Managers.push_back({m.at("name").get<std::string>(), m.value("library", "")});
  return e;
}

}  // namespace

// Only the last extension is exchanged: "a/runs.x.csv" gives "a/runs.x.environment.json".
std::string EnvironmentFile(const std::string& resultsFile) {
  const std::filesystem::path path(resultsFile);
  return (path.parent_path() / (path.stem().string() + ".environment.json")).string();
}

std::optional<TMachineEnvironment> LoadMachineEnvironment(const std::string& resultsFile) {
  const std::string file = EnvironmentFile(resultsFile);
  if (!FileExists(file)) return std::nullopt;
  try {
    return FromJson(json::parse(ReadWholeFile(file)));
  } catch (const json::exception& e) {
    // The json exception becomes an EQuillbarError because that is the type KeepMachineEnvironment
    // catches in order to replace a damaged report.
    throw EQuillbarError(file + " is not an environment report: " + e.what());
  }
}

std::string BudgetText(std::uint64_t bytes) {
  if (bytes == UINT64_MAX) return "unlimited";
  char text[48];
  // The GiB test comes first since a multiple of a GiB is also one of a MiB: 1.5 GiB prints as
  // "1536 MiB", and only sizes off a whole MiB reach the rounded decimal.
  if (bytes % (1ull << 30) == 0) std::snprintf(text, sizeof text, "%llu GiB", static_cast<unsigned long long>(bytes >> 30));
  else if (bytes % (1ull << 20) == 0) std::snprintf(text, sizeof text, "%llu MiB", static_cast<unsigned long long>(bytes >> 20));
  else std::snprintf(text, sizeof text, "%.1f GiB", static_cast<double>(bytes) / (1ull << 30));
  return text;
}

TMachineEnvironment DescribeThisMachine(const std::vector<TManagerBuild>& managers) {
  return {ProcessorDescription(), OSDescription(), CompilerName, BudgetText(ConfiguredAddressSpaceBudget()),
          PausesName(ConfiguredPauses()), LocalTimeStamp(), managers};
}

void KeepMachineEnvironment(const std::string& resultsFile, const TManagerBuild& manager) {
  const TFileLock lock(resultsFile);
  std::optional<TMachineEnvironment> kept;
  try {
    kept = LoadMachineEnvironment(resultsFile);
  } catch (const EQuillbarError&) {
    // A damaged report describes nothing: this machine's is written in its place.
  }
  std::vector<TManagerBuild> managers = kept ? kept->Managers : std::vector<TManagerBuild>{};
  const auto entry = std::find_if(managers.begin(), managers.end(),
                                  [&](const TManagerBuild& m) { return m.Name == manager.Name; });
  // This can be true only when a report was loaded, since without one the list is empty; the reads
  // through kept below rely on that. An empty library matches whichever one is recorded.
  const bool known = entry != managers.end() && (manager.Library.empty() || entry->Library == manager.Library);
  // A report that says all of it already is left as it is: the processor line measures
  // the clock rate, which a run command of every round would otherwise wait for.
  if (known && kept->OS == OSDescription() && kept->Compiler == CompilerName &&
      kept->Budget == BudgetText(ConfiguredAddressSpaceBudget()) && kept->Pauses == PausesName(ConfiguredPauses()))
    return;
  // entry points into managers, so it is used only on the branch that does not grow the list.
  if (entry == managers.end()) managers.push_back(manager);
  else if (!manager.Library.empty()) entry->Library = manager.Library;
  ReplaceFileAtomically(EnvironmentFile(resultsFile), ToJson(DescribeThisMachine(managers)).dump(2) + "\n");
}
