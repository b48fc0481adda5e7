#include "results/ChallengeXml.h"

#include <cctype>

#include "framework/BuildNames.h"
#include "platform/DebugTrace.h"
#include "platform/Errors.h"
#include "platform/Files.h"
#include "results/DelimitedText.h"
#include "results/WellFormedXml.h"
#include "sysinfo/SystemInfoUnit.h"

namespace {

using TLines = std::vector<std::string>;

bool SameText(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  // The casts matter because tolower is undefined for negative values other than EOF, and a byte
  // above 127 is negative where char is signed.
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
  // An index equal to the line count is accepted and appends, while LineAt refuses it because no
  // line stands there. In an empty document BeforeDevazezEnd gives -2, which is refused here
  // before any line changes.
  if (index < 0 || index > static_cast<int>(lines.size())) throw OutOfBounds(index);
  lines.insert(lines.begin() + index, inserted.begin(), inserted.end());
}

// Inserts "<name>" and "</name>" at position at; returns the position of the closing line.
int InsertEmptyBlock(TLines& lines, int at, const std::string& name) {
  InsertLines(lines, at, {"<" + name + ">", "</" + name + ">"});
  // Inserting at the returned index puts new lines inside the block, just above its closing line.
  return at + 1;
}

// At the line that closes "<devazez>".
int BeforeDevazezEnd(const TLines& lines) { return IndexOfLine(lines, "</devazez>"); }

// A value as XML text or attribute value: the five special characters as references.
std::string Escaped(const std::string& value) {
  std::string text;
  for (const char c : value) {
    switch (c) {
      case '&': text += "&amp;"; break;
      case '<': text += "&lt;"; break;
      case '>': text += "&gt;"; break;
      case '"': text += "&quot;"; break;
      case '\'': text += "&apos;"; break;
      default: text += c;
    }
  }
  return text;
}

// ---- Entries ----

// The opening tag, the processor fragment and the operating-system line.
TLines EntryHead(const std::string& tag, const TBuildDescription& build) {
  return {"<" + tag + " version=\"" + Escaped(build.Version) + "\" compiler=\"" + Escaped(build.Compiler) +
              "\" MM=\"" + Escaped(build.MM) + "\">",
          build.ProcessorFragment, "<os>" + Escaped(build.OS) + "</os>"};
}

std::string ResultLine(const BenchmarkResult& row) {
  return "<result name=\"" + Escaped(row.Benchmark) + "\" time=\"" + Escaped(row.TimeRan) + "\" mticks=\"" +
         row.Ticks + "\" mem=\"" + row.Peak + "\" />";
}

// ---- Entries by their position among the entries of their kind ----

// kind "validation" or "benchmark": the entry opens with "<kind " and closes with "</kind>".
bool OpensEntry(const std::string& line, const char* kind) { return StartsWithText(line, "<" + std::string(kind) + " "); }

// First and last line of the entry of this kind at ordinal, or {-1, -1}.
std::pair<int, int> FindEntry(const TLines& lines, const char* kind, int ordinal) {
  int seen = 0;
  for (int i = 0; i < static_cast<int>(lines.size()); ++i) {
    // The counter advances just on opening lines, because || skips seen++ for the others. With
    // ordinal 1 the first entry compares 0 and is passed over, the second compares 1 and is taken.
    // Ordinal -1, an entry not yet added, matches nothing.
    if (!OpensEntry(lines[static_cast<std::size_t>(i)], kind) || seen++ != ordinal) continue;
    const std::string closing = "</" + std::string(kind) + ">";
    for (int end = i + 1; end < static_cast<int>(lines.size()); ++end)
      if (SameText(lines[static_cast<std::size_t>(end)], closing)) return {i, end};
    // An entry with no closing line below it counts as not found.
    break;
  }
  return {-1, -1};
}

int OrdinalAt(const TLines& lines, const char* kind, int position) {
  int ordinal = 0;
  // Counts the entries that open above position, so the entry opening at position gets this number
  // as its ordinal.
  for (int i = 0; i < position; ++i) ordinal += OpensEntry(lines[static_cast<std::size_t>(i)], kind);
  return ordinal;
}

// Inserts an entry as the last of its block, making the block where the format puts
// it; returns the entry's first line.
int InsertValidationEntry(TLines& lines, const TLines& entry) {
  int p = IndexOfLine(lines, "</validations>");
  if (p < 0) {
    const int benchmarks = IndexOfLine(lines, "<benchmarks>");
    p = InsertEmptyBlock(lines, benchmarks >= 0 ? benchmarks : BeforeDevazezEnd(lines), "validations");
  }
  InsertLines(lines, p, entry);
  return p;
}

int InsertBenchmarkEntry(TLines& lines, const TLines& entry) {
  int p = IndexOfLine(lines, "</benchmarks>");
  if (p < 0) p = InsertEmptyBlock(lines, BeforeDevazezEnd(lines), "benchmarks");
  InsertLines(lines, p, entry);
  return p;
}

// Empty when the anchors that the entries go by stand inside "<devazez>", each block
// closed after it opens; otherwise what is wrong.
std::string WhyAnchorsAreMisplaced(const TLines& lines) {
  const int open = IndexOfLine(lines, "<devazez>"), close = IndexOfLine(lines, "</devazez>");
  if (open < 0 || close < open) return "\"<devazez>\" does not come before \"</devazez>\"";
  for (const char* block : {"validations", "benchmarks"}) {
    const int first = IndexOfLine(lines, "<" + std::string(block) + ">");
    const int last = IndexOfLine(lines, "</" + std::string(block) + ">");
    if ((first < 0) != (last < 0) || last < first || (first >= 0 && (first < open || last > close)))
      return std::string("the ") + block + " block is not inside \"<devazez>\"";
  }
  return "";
}

[[noreturn]] void RefuseDamaged(const std::string& path, const std::string& why) {
  throw EQuillbarError(path + " is damaged (" + why + "); it is left as it is: move it away to start a new one");
}

TLines ReadDocument() {
  const std::string path = ChallengeXmlPath(ChallengeXmlFileName);
  const std::string text = FileExists(path) ? ReadWholeFile(path) : "";
  TLines lines = SplitTextLines(text);
  // A file without lines holds nothing to keep: it starts anew like a missing one.
  if (lines.empty()) return {"<mmchallenge>", "<devazez>", "</devazez>", "</mmchallenge>"};
  // A damaged file is refused, so that no entry is added to it; the one repair is the
  // empty "<devazez>" pair before the last line of a document that has none.
  std::string why = WhyNotWellFormedXml(text);
  if (why.empty() && IndexOfLine(lines, "</devazez>") < 0) {
    InsertEmptyBlock(lines, static_cast<int>(lines.size()) - 1, "devazez");
    why = WhyNotWellFormedXml(JoinTextLines(lines));
  }
  if (why.empty()) why = WhyAnchorsAreMisplaced(lines);
  if (!why.empty()) RefuseDamaged(path, why);
  return lines;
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

std::string ChallengeXmlPath(const char* name) {
  return FolderWritable(ProgramFolder()) ? std::string(name) : DataFolder() + name;
}

TChallengeXml::TChallengeXml(TDescribe describe) : describe_(std::move(describe)) {}

// ---- Loading and saving ----

void TChallengeXml::LoadChallengeXml() {
  lines_.clear();
  validation_ = benchmark_ = {};
  damage_.clear();
  try {
    lines_ = ReadDocument();
  } catch (const EQuillbarError& e) {
    // Kept to be raised by the operations that would change the file.
    damage_ = e.what();
  }
  lastRead_ = lines_;
}

// Copies this run's entry from the working lines into document, and updates entry.Ordinal when it
// has to be inserted anew.
void TChallengeXml::PlaceOwnEntry(TLines& document, TOwnEntry& entry, const char* kind) const {
  if (entry.Ordinal < 0) return;
  const auto [first, last] = FindEntry(lines_, kind, entry.Ordinal);
  if (first < 0) return;
  const TLines lines(lines_.begin() + first, lines_.begin() + last + 1);
  if (entry.Written) {
    const auto [at, end] = FindEntry(document, kind, entry.Ordinal);
    // Another process may have added or removed entries, so the ordinal alone is not enough: the
    // opening line must match too before anything is overwritten. Otherwise the entry is inserted
    // as a new last one.
    if (at >= 0 && SameText(document[static_cast<std::size_t>(at)], lines.front())) {
      document.erase(document.begin() + at, document.begin() + end + 1);
      document.insert(document.begin() + at, lines.begin(), lines.end());
      return;
    }
  }
  const bool validation = std::string(kind) == "validation";
  const int at = validation ? InsertValidationEntry(document, lines) : InsertBenchmarkEntry(document, lines);
  // Counted in document rather than in lines_, since document becomes the working lines once the
  // save succeeds.
  entry.Ordinal = OrdinalAt(document, kind, at);
}

void TChallengeXml::SaveChallengeXml() {
  TFileLock lock(ChallengeXmlPath(ChallengeXmlFileName));
  TLines document = ReadDocument();
  TOwnEntry validation = validation_, benchmark = benchmark_;
  if (document == lastRead_) {
    document = lines_;
  } else {
    PlaceOwnEntry(document, validation, "validation");
    PlaceOwnEntry(document, benchmark, "benchmark");
  }
  const std::string text = JoinTextLines(document);
  const std::string why = WhyNotWellFormedXml(text);
  if (!why.empty())
    throw EQuillbarError(std::string(ChallengeXmlFileName) + " not written: it would not be well-formed (" + why + ")");
  ReplaceFileAtomically(ChallengeXmlPath(ChallengeXmlFileName), text);
  try {
    ReplaceFileAtomically(ChallengeXmlPath(ChallengeXmlBackupName), text);
  } catch (const std::exception& e) {
    DebugTrace((std::string("Backup of the challenge XML not written: ") + e.what()).c_str());
  }
  validation_ = validation;
  benchmark_ = benchmark;
  validation_.Written = validation_.Ordinal >= 0;
  benchmark_.Written = benchmark_.Ordinal >= 0;
  lines_ = document;
  lastRead_ = std::move(document);
}

void TChallengeXml::CheckCanSave() const {
  if (!damage_.empty()) throw EQuillbarError("The challenge file cannot be written: " + damage_);
  const std::string reason = WhyFileCannotBeReplaced(ChallengeXmlPath(ChallengeXmlFileName));
  if (!reason.empty()) throw EQuillbarError("The challenge file cannot be written: " + reason);
}

// ---- Entries: each operation edits a copy, so that an error leaves the document as it was ----

void TChallengeXml::RaiseDamage() const {
  if (!damage_.empty()) throw EQuillbarError(damage_);
}

void TChallengeXml::AddValidationEntry() {
  RaiseDamage();
  TLines lines = lines_;
  TLines entry = EntryHead("validation", describe_());
  entry.insert(entry.end(), {"<result> </result>", "<extraresult> </extraresult>", "</validation>"});
  const int at = InsertValidationEntry(lines, entry);
  lines_ = std::move(lines);
  validation_ = {OrdinalAt(lines_, "validation", at), false};
}

void TChallengeXml::UpdateValidationResults(bool validationDone, const std::string& validationFailures,
                                            bool extraValidationDone, const std::string& extraValidationFailures) {
  TLines lines = lines_;
  const int first = FindEntry(lines, "validation", validation_.Ordinal).first;
  if (first < 0) throw OutOfBounds(first);
  if (validationDone) LineAt(lines, first + 3) = "<result>" + Escaped(ValidationOutcome(validationFailures)) + "</result>";
  if (extraValidationDone)
    LineAt(lines, first + 4) =
        "<extraresult>" + Escaped(ValidationOutcome(extraValidationFailures)) + "</extraresult>";
  lines_ = std::move(lines);
  SaveChallengeXml();
}

void TChallengeXml::AddBenchmarkEntry() {
  RaiseDamage();
  TLines lines = lines_;
  TLines entry = EntryHead("benchmark", describe_());
  entry.insert(entry.end(), {"<result> </result>", "</benchmark>"});
  const int at = InsertBenchmarkEntry(lines, entry);
  lines_ = std::move(lines);
  benchmark_ = {OrdinalAt(lines_, "benchmark", at), false};
}

void TChallengeXml::UpdateBenchmarkResults(const TResultsList& results) {
  TLines lines = lines_;
  // The entry's closing line; the placeholder or the previous result lines stand right
  // above it.
  int at = FindEntry(lines, "benchmark", benchmark_.Ordinal).second;
  if (at < 0) throw OutOfBounds(at);
  // The prefix matches both the placeholder and earlier result lines; the "<os>" line above them
  // ends the loop. With the closing line at 7 and a placeholder at 6, one erase leaves at = 6,
  // where the new rows go in.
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
