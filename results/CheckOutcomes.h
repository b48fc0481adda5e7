// The outcomes of each manager's checks, kept beside the results file
// ("DEVazez_<compiler>.checks.json") so that the reports made from the results can
// show them: the failed validations of each list the console ran, and the hardening
// report. Each run of a list or of the report replaces that manager's entry of its kind.
#pragma once
#include <optional>
#include <string>
#include <vector>


std::string CheckOutcomesFile(const std::string& resultsFile);

struct TValidationListOutcome {
  std::string List;                 // "normal", "extra", "contract"
  std::vector<std::string> Failed;  // the failed validations, in the order they failed
  std::string Time;                 // "YYYYMMDD HH:NN:SS" when the list ended
};

// One hardening result as the report keeps it.
struct THardeningRow {
  std::string Check;
  std::size_t Size = 0;
  std::string SizeText;  // "4 KiB"; empty for a check without a size
  std::string Outcome;   // "stopped by the manager", "crashed", "not caught", "timed out", "measured"
  std::string Message;
};

struct TManagerChecks {
  std::string Manager;
  std::vector<TValidationListOutcome> Lists;  // in the order normal, extra, contract
  std::vector<THardeningRow> Hardening;       // empty when the report was not run
  std::string HardeningSummary;               // "stopped 31 of 64, crashed 6, ..."
};

// Every manager's entry, by name; none when the file does not exist. Raises
// EQuillbarError naming the file when it is not such a file.
std::vector<TManagerChecks> LoadCheckOutcomes(const std::string& resultsFile);

// Keeps a list's outcome ("A;B;" as the list reports its failures) or a hardening
// report for the manager, under the results file's lock; the file is replaced whole or
// not at all.
void KeepValidationOutcome(const std::string& resultsFile, const std::string& manager, const std::string& list,
                           const std::string& failures);
void KeepHardeningReport(const std::string& resultsFile, const std::string& manager,
                         const std::vector<THardeningRow>& rows, const std::string& summary);
