/*
 * Stores check outcomes as one JSON object keyed by manager name and turns it back into structs
 * for the reports. Both Keep functions go through ChangeEntry, which loads the file, lets a
 * callback edit one manager's entry and replaces the file, all under one lock. Loading for a
 * report takes no lock, and a missing file counts as an empty object.
 */
#include "results/CheckOutcomes.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "platform/Clock.h"
#include "platform/Errors.h"
#include "platform/Files.h"
#include "results/MachineEnvironment.h"

using nlohmann::json;

namespace {

// Fixes the order of Lists whatever the order in the file; a list under another name is stored but
// not loaded.
constexpr const char* ListOrder[] = {"normal", "extra", "contract"};

json Load(const std::string& file) {
  if (!FileExists(file)) return json::object();
  try {
    json document = json::parse(ReadWholeFile(file));
    // Valid JSON of another shape, such as an array, is refused here; the handler below catches
    // only the library's exceptions, so this error passes through unchanged.
    if (!document.is_object()) throw EQuillbarError(file + " holds no check outcomes");
    return document;
  } catch (const json::exception& e) {
    throw EQuillbarError(file + " holds no check outcomes: " + e.what());
  }
}

// Changes the manager's entry under the results file's lock.
template <class TChange>
void ChangeEntry(const std::string& resultsFile, const std::string& manager, TChange change) {
  const TFileLock lock(resultsFile);
  const std::string file = CheckOutcomesFile(resultsFile);
  json document = Load(file);
  // For a manager not yet in the file, [] adds a null that the callback's own [] turns into an
  // object; keys the callback does not set stay as they were.
  change(document[manager]);
  ReplaceFileAtomically(file, document.dump(2) + "\n");
}

}  // namespace

std::string CheckOutcomesFile(const std::string& resultsFile) {
  const std::filesystem::path path(resultsFile);
  return (path.parent_path() / (path.stem().string() + ".checks.json")).string();
}

std::vector<TManagerChecks> LoadCheckOutcomes(const std::string& resultsFile) {
  const std::string file = CheckOutcomesFile(resultsFile);
  const json document = Load(file);
  std::vector<TManagerChecks> managers;
  try {
    for (const auto& [name, entry] : document.items()) {
      TManagerChecks checks{name, {}, {}, {}};
      if (entry.contains("validation"))
        for (const char* list : ListOrder)
          if (entry["validation"].contains(list)) {
            const json& outcome = entry["validation"][list];
            // A list without "failed" raises, while a missing time becomes an empty text.
            checks.Lists.push_back({list, outcome.at("failed").get<std::vector<std::string>>(),
                                    outcome.value("time", "")});
          }
      checks.HardeningSummary = entry.value("hardeningSummary", "");
      if (entry.contains("hardening"))
        for (const json& row : entry["hardening"])
          checks.Hardening.push_back({row.at("check").get<std::string>(), row.at("size").get<std::size_t>(),
                                      row.value("sizeText", ""), row.at("outcome").get<std::string>(),
                                      row.value("message", "")});
      managers.push_back(std::move(checks));
    }
  } catch (const json::exception& e) {
    throw EQuillbarError(file + " holds no check outcomes: " + e.what());
  }
  return managers;
}

void KeepValidationOutcome(const std::string& resultsFile, const std::string& manager, const std::string& list,
                           const std::string& failures) {
  std::vector<std::string> failed;
  for (std::size_t start = 0; start < failures.size();) {
    // Without a further ';' find gives npos, which min turns into the text's end. "A;;B" gives A
    // and B. No failures give an empty array, which still records that the list ran.
    const std::size_t end = std::min(failures.find(';', start), failures.size());
    if (end > start) failed.push_back(failures.substr(start, end - start));
    start = end + 1;
  }
  ChangeEntry(resultsFile, manager, [&](json& entry) {
    entry["validation"][list] = {{"failed", failed}, {"time", LocalTimeStamp()}};
  });
}

void KeepHardeningReport(const std::string& resultsFile, const std::string& manager,
                         const std::vector<THardeningRow>& rows, const std::string& summary) {
  // Made an array at once, so that a report without rows is stored as [] and not as null.
  json kept = json::array();
  for (const THardeningRow& r : rows)
    kept.push_back({{"check", r.Check}, {"size", r.Size}, {"sizeText", r.SizeText}, {"outcome", r.Outcome},
                    {"message", r.Message}});
  ChangeEntry(resultsFile, manager, [&](json& entry) {
    entry["hardening"] = kept;
    entry["hardeningSummary"] = summary;
  });
}
