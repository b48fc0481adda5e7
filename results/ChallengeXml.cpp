#include "results/ChallengeXml.h"

#include <cctype>

#include "framework/BuildNames.h"
#include "platform/DebugTrace.h"
#include "platform/Errors.h"
#include "platform/Files.h"
#include "results/DelimitedText.h"
#include "sysinfo/SystemInfoUnit.h"

namespace {

using TLines = std::vector<std::string>;

bool SameText(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

bool StartsWithText(const std::string& line, const std::string& prefix) {
  return line.size() >= prefix.size() && SameText(line.substr(0, prefix.size()), prefix);
}

// ---- Positions: an index outside the document raises instead of reaching past it ----

EQuillbarError OutOfBounds(int index) {
  return EQuillbarError(std::string(ChallengeXmlFileName) + ": line index out of bounds (" + std::to_string(index) +
                        ")");
}

std::string& LineAt(TLines& lines, int index) {
  if (index < 0 || index >= static_cast<int>(lines.size())) throw OutOfBounds(index);
  return lines[static_cast<std::size_t>(index)];
}

void InsertLines(TLines& lines, int index, const TLines& inserted) {
  if (index < 0 || index > static_cast<int>(lines.size())) throw OutOfBounds(index);
  lines.insert(lines.begin() + index, inserted.begin(), inserted.end());
}

// Inserts "<name>" and "</name>" at position at; returns the position of the closing line.
int InsertEmptyBlock(TLines& lines, int at, const std::string& name) {
  InsertLines(lines, at, {"<" + name + ">", "</" + name + ">"});
  return at + 1;
}

// Before the last two lines, which close "<devazez>" and the document.
int BeforeDevazezEnd(const TLines& lines) { return static_cast<int>(lines.size()) - 2; }

// ---- Entries ----

// The opening tag, the processor fragment and the operating-system line.
TLines EntryHead(const std::string& tag, const TBuildDescription& build) {
  return {"<" + tag + " version=\"" + build.Version + "\" compiler=\"" + build.Compiler + "\" MM=\"" + build.MM + "\">",
          build.ProcessorFragment, "<os>" + build.OS + "</os>"};
}

std::string ResultLine(const BenchmarkResult& row) {
  return "<result name=\"" + row.Benchmark + "\" time=\"" + row.TimeRan + "\" mticks=\"" + row.Ticks +
         "\" mem=\"" + row.Peak + "\" />";
}

}  // namespace

TBuildDescription DescribeThisBuild() {
  return {ProgramVersion(), CompilerName, MMName, ProcessorXmlFragment(), OSDescription()};
}

std::string ValidationOutcome(const std::string& failures) {
  return failures.empty() ? "PASS" : "FAILED: " + failures;
}

int IndexOfLine(const std::vector<std::string>& lines, const std::string& text) {
  for (std::size_t i = 0; i < lines.size(); ++i)
    if (SameText(lines[i], text)) return static_cast<int>(i);
  return -1;
}

TChallengeXml::TChallengeXml(TDescribe describe) : describe_(std::move(describe)) {}

// ---- Loading and saving ----

void TChallengeXml::LoadChallengeXml() {
  lines_.clear();
  TLines lines;
  if (FileExists(ChallengeXmlFileName)) lines = SplitTextLines(ReadWholeFile(ChallengeXmlFileName));
  // A file without lines holds nothing to keep: it starts anew like a missing one.
  if (lines.empty()) {
    lines = {"<mmchallenge>", "<devazez>", "</devazez>", "</mmchallenge>"};
  } else if (IndexOfLine(lines, "</devazez>") < 0) {
    InsertEmptyBlock(lines, static_cast<int>(lines.size()) - 1, "devazez");
  }
  lines_ = std::move(lines);
}

void TChallengeXml::SaveChallengeXml() const {
  const std::string text = JoinTextLines(lines_);
  ReplaceFileAtomically(ChallengeXmlFileName, text);
  try {
    ReplaceFileAtomically(ChallengeXmlBackupName, text);
  } catch (const std::exception& e) {
    DebugTrace((std::string("Backup of the challenge XML not written: ") + e.what()).c_str());
  }
}

// ---- Entries: each operation edits a copy, so that an error leaves the document as it was ----

void TChallengeXml::AddValidationEntry() {
  TLines lines = lines_;
  int p = IndexOfLine(lines, "</validations>");
  if (p < 0) {
    const int benchmarks = IndexOfLine(lines, "<benchmarks>");
    p = InsertEmptyBlock(lines, benchmarks >= 0 ? benchmarks : BeforeDevazezEnd(lines), "validations");
  }
  TLines entry = EntryHead("validation", describe_());
  entry.insert(entry.end(), {"<result> </result>", "<extraresult> </extraresult>", "</validation>"});
  InsertLines(lines, p, entry);
  lines_ = std::move(lines);
}

void TChallengeXml::UpdateValidationResults(bool validationDone, const std::string& validationFailures,
                                            bool extraValidationDone, const std::string& extraValidationFailures) {
  TLines lines = lines_;
  const int end = IndexOfLine(lines, "</validations>");
  if (validationDone) LineAt(lines, end - 3) = "<result>" + ValidationOutcome(validationFailures) + "</result>";
  if (extraValidationDone)
    LineAt(lines, end - 2) = "<extraresult>" + ValidationOutcome(extraValidationFailures) + "</extraresult>";
  lines_ = std::move(lines);
  SaveChallengeXml();
}

void TChallengeXml::AddBenchmarkEntry() {
  TLines lines = lines_;
  int p = IndexOfLine(lines, "</benchmarks>");
  if (p < 0) p = InsertEmptyBlock(lines, BeforeDevazezEnd(lines), "benchmarks");
  TLines entry = EntryHead("benchmark", describe_());
  entry.insert(entry.end(), {"<result> </result>", "</benchmark>"});
  InsertLines(lines, p, entry);
  lines_ = std::move(lines);
}

void TChallengeXml::UpdateBenchmarkResults(const TResultsList& results) {
  TLines lines = lines_;
  // The "</benchmark>" line of the last entry; the placeholder or the previous result
  // lines stand right above it.
  int at = IndexOfLine(lines, "</benchmarks>") - 1;
  while (StartsWithText(LineAt(lines, at - 1), "<result")) {
    lines.erase(lines.begin() + (at - 1));
    --at;
  }
  // Inserting at one position from the last row up keeps the order of the list.
  for (int row = results.ResultCount() - 1; row >= 0; --row)
    if (SameText(results.Row(row).CurrentSession, "T")) InsertLines(lines, at, {ResultLine(results.Row(row))});
  lines_ = std::move(lines);
  SaveChallengeXml();
}
