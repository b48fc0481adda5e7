#include "results/BenchmarkResults.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <unordered_map>

#include "framework/BuildNames.h"
#include "platform/Errors.h"
#include "platform/Files.h"
#include "results/DelimitedText.h"
#include "results/UsageTimelines.h"

namespace {

constexpr std::array<TResultColumn, ResultColumnCount> AllResultColumns() {
  std::array<TResultColumn, ResultColumnCount> columns = {{
      {"Benchmark", false, true},
      {"Memory Manager", false, true},
      {"Time Ran", false, true},
      {"Ticks (M)", true, true},
      {"Peak Addr Space (K)", true, true},
      {"CurrentSession", false, false},
      {"Peak Resident (K)", true, true},
  }};
  for (int f = 0; f < RowFieldCount; ++f) columns[static_cast<std::size_t>(7 + f)] = RowFieldColumns[f];
  return columns;
}

}  // namespace

const std::array<TResultColumn, ResultColumnCount> ResultColumns = AllResultColumns();

const std::string& BenchmarkResult::Figure(TRowField field) const {
  static const std::string unknown;
  return static_cast<std::size_t>(field) < Figures.size() ? Figures[static_cast<std::size_t>(field)] : unknown;
}

std::string ResultsFile() { return DataFolder() + "DEVazez_" + CompilerName + ".csv"; }

// ---- The score computation's line parser ----

namespace {

// A name as the list shows it: a quoted field (a name with a blank) without its
// quotes, a doubled quote inside it as one.
std::string Unquoted(const std::string& field) {
  if (field.size() < 2 || field.front() != '"' || field.back() != '"') return field;
  std::string name;
  for (std::size_t i = 1; i + 1 < field.size(); ++i) {
    name += field[i];
    if (field[i] == '"' && field[i + 1] == '"' && i + 2 < field.size()) ++i;
  }
  return name;
}

}  // namespace

std::optional<TResultLineFields> ParseResultLine(const std::string& line) {
  const std::size_t p1 = line.find(';');
  if (p1 == std::string::npos || p1 == 0) return std::nullopt;
  std::string benchmark = line.substr(0, p1);
  if (benchmark[0] == '"') benchmark = benchmark.size() < 2 ? "" : benchmark.substr(1, benchmark.size() - 2);
  const std::size_t p2 = line.find(';', p1 + 1);
  if (p2 == std::string::npos || p2 == p1 + 1) return std::nullopt;
  const std::size_t p3 = line.find(';', p2 + 1);
  if (p3 == std::string::npos || p3 == p2 + 1) return std::nullopt;
  // Without a fourth ';' the peak runs to the end of the line.
  const std::size_t p4 = std::min(line.find(';', p3 + 1), line.size());
  if (p4 == p3 + 1 && p4 < line.size()) return std::nullopt;
  TResultLineFields fields;
  fields.Benchmark = std::move(benchmark);
  fields.MemoryManager = Unquoted(line.substr(p1 + 1, p2 - p1 - 1));
  fields.Ticks = StrToInt(line.substr(p2 + 1, p3 - p2 - 1));
  fields.Peak = StrToInt(line.substr(p3 + 1, p4 - p3 - 1));
  return fields;
}

std::optional<std::int32_t> ParseResidentField(const std::string& line) {
  std::size_t start = 0;
  int separators = 0;
  bool quoted = false;
  std::size_t i = 0;
  for (; i < line.size(); ++i) {
    if (line[i] == '"') quoted = !quoted;
    if (line[i] != ';' || quoted) continue;
    if (separators == 5) break;
    if (++separators == 5) start = i + 1;
  }
  if (separators < 5 || i == start) return std::nullopt;
  return StrToInt(line.substr(start, i - start));
}

// ---- The results list ----

TResultsList::TResultsList(std::string fileName) : fileName_(std::move(fileName)) {}

std::string TResultsList::Text(int row, int column) const {
  const BenchmarkResult& r = Row(row);
  if (column >= 7) return r.Figure(static_cast<TRowField>(column - 7));
  const std::string* const columns[7] = {&r.Benchmark, &r.MemoryManager,    &r.TimeRan, &r.Ticks,
                                         &r.Peak,      &r.CurrentSession, &r.Resident};
  const TPeakKinds kinds = r.PeakKinds();
  const bool sampled = (column == 4 && kinds.AddressSpace == TPeakKind::Sampled) ||
                       (column == 6 && kinds.Resident == TPeakKind::Sampled);
  return *columns[column] + (sampled ? "~" : "");
}

void TResultsList::Changed(TResultsChange change) const {
  if (observer_) observer_(change);
}

namespace {

BenchmarkResult NewRow(const std::string& benchmark, const std::string& memoryManager, const std::string& timeRan,
                       std::int64_t ticks, std::int64_t peak, const std::string& sessionFlag,
                       std::optional<std::int64_t> resident) {
  return {benchmark,           memoryManager, timeRan, std::to_string(ticks), std::to_string(peak), sessionFlag,
          resident ? std::to_string(*resident) : std::string()};
}

// What a file holds as the list reads it; a conversion error ends the rows, the rest of
// the lines are kept unread and the error is handed back.
struct TFileRead {
  std::vector<BenchmarkResult> Rows;
  std::vector<std::string> UnreadLines;
  std::optional<EConvertError> Error;
  bool Exists = false;
};

TFileRead ReadResultsFile(const std::string& fileName) {
  TFileRead read;
  read.Exists = FileExists(fileName);
  if (!read.Exists) return read;
  const std::vector<std::string> lines = SplitTextLines(ReadWholeFile(fileName));
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::vector<std::string> fields = SplitDelimitedText(lines[i]);
    if (fields.size() < 4) continue;
    const std::string& first = fields[0];
    if (std::all_of(first.begin(), first.end(), [](char c) { return static_cast<unsigned char>(c) <= ' '; }))
      continue;
    std::int32_t ticks, peak;
    std::optional<std::int64_t> resident;  // older lines have no sixth field
    try {
      ticks = StrToInt(fields[2]);
      peak = StrToInt(fields[3]);
      if (fields.size() >= 6 && !fields[5].empty()) resident = StrToInt(fields[5]);
    } catch (const EConvertError& e) {
      read.UnreadLines.assign(lines.begin() + static_cast<std::ptrdiff_t>(i), lines.end());
      read.Error = e;
      break;
    }
    read.Rows.push_back(
        NewRow(fields[0], fields[1], fields.size() >= 5 ? fields[4] : "", ticks, peak, "F", resident));
    if (fields.size() > 6) read.Rows.back().Figures.assign(fields.begin() + 6, fields.end());
    read.Rows.back().LineFieldCount = fields.size();
  }
  return read;
}

std::vector<std::string> FileLines(const std::vector<BenchmarkResult>& rows, const std::vector<std::string>& unread) {
  std::vector<std::string> lines;
  lines.reserve(rows.size() + unread.size());
  for (const BenchmarkResult& r : rows) lines.push_back(ResultFileLine(r));
  lines.insert(lines.end(), unread.begin(), unread.end());
  return lines;
}

// Lines counted, so that equal lines are matched one for one.
using TLineCounts = std::unordered_map<std::string, int>;

TLineCounts CountLines(const std::vector<std::string>& lines) {
  TLineCounts counts;
  for (const std::string& line : lines) ++counts[line];
  return counts;
}

// Takes one of line from counts; false when there is none left.
bool TakeLine(TLineCounts& counts, const std::string& line) {
  const auto it = counts.find(line);
  if (it == counts.end() || it->second == 0) return false;
  --it->second;
  return true;
}

}  // namespace

std::string ResultFileLine(const BenchmarkResult& r) {
  std::vector<std::string> fields = {r.Benchmark, r.MemoryManager, r.Ticks, r.Peak, r.TimeRan};
  // A row without a resident figure or further figures keeps its five fields.
  if (!r.Resident.empty() || !r.Figures.empty() || r.LineFieldCount > 5) fields.push_back(r.Resident);
  fields.insert(fields.end(), r.Figures.begin(), r.Figures.end());
  return JoinDelimitedText(fields);
}

void TResultsList::AddResultRow(const std::string& benchmark, const std::string& memoryManager,
                                const std::string& timeRan, std::int64_t ticks, std::int64_t peak,
                                const std::string& sessionFlag, std::optional<std::int64_t> resident) {
  contents_.Rows.push_back(NewRow(benchmark, memoryManager, timeRan, ticks, peak, sessionFlag, resident));
  Changed(TResultsChange::RowAppended);
}

void TResultsList::AddRunRecord(const TRunRecord& record) {
  BenchmarkResult row = NewRow(record.BenchmarkName, record.MMName, record.TimeRan, record.Ticks, record.PeakKB, "T",
                               record.PeakResidentKB);
  row.Figures = RowFieldsOfRecord(record);
  try {
    ChangeFile([&](TContents& contents) {
      contents.Rows.push_back(row);
      if (!record.Timeline.empty())
        SaveTimeline(TimelineFile(fileName_, row.Benchmark, row.MemoryManager, row.TimeRan), record.Timeline);
    }, true);
  } catch (...) {
    // The row is not lost: it stays in the list, and the next change writes it.
    contents_.Rows.push_back(row);
    Changed(TResultsChange::RowAppended);
    throw;
  }
}

void TResultsList::ReloadResults() {
  struct TNotify {
    const TResultsList& list;
    ~TNotify() { list.Changed(TResultsChange::Reset); }
  } notify{*this};
  contents_ = {};
  TFileRead read = ReadResultsFile(fileName_);
  contents_.Rows = std::move(read.Rows);
  contents_.UnreadLines = std::move(read.UnreadLines);
  lastWritten_ = FileLines(contents_.Rows, contents_.UnreadLines);
  if (read.Error) throw *read.Error;
}

// The file as it is now is the truth about what others did since this list last read
// or wrote it; the list adds the rows it has not written yet. A list that never read
// the file, or whose file is gone, is the master copy and is written as it is.
void TResultsList::ChangeFile(const std::function<void(TContents&)>& change, bool recording) {
  TFileLock lock(fileName_);
  const TFileRead read = ReadResultsFile(fileName_);
  TContents merged;
  bool othersChanged = false;
  if (!read.Exists || !lastWritten_) {
    merged = contents_;
  } else {
    othersChanged = FileLines(read.Rows, read.UnreadLines) != *lastWritten_;
    TLineCounts session, written = CountLines(*lastWritten_);
    for (const BenchmarkResult& row : contents_.Rows)
      if (row.CurrentSession == "T") ++session[ResultFileLine(row)];
    merged.Rows = read.Rows;
    for (BenchmarkResult& row : merged.Rows)
      if (TakeLine(session, ResultFileLine(row))) row.CurrentSession = "T";
    merged.UnreadLines = read.UnreadLines;
    for (const BenchmarkResult& row : contents_.Rows)
      if (!TakeLine(written, ResultFileLine(row))) merged.Rows.push_back(row);
  }
  change(merged);
  std::vector<std::string> lines = FileLines(merged.Rows, merged.UnreadLines);
  ReplaceFileAtomically(fileName_, JoinTextLines(lines));
  contents_ = std::move(merged);
  lastWritten_ = std::move(lines);
  Changed(recording && !othersChanged ? TResultsChange::RowAppended : TResultsChange::Reset);
}

void TResultsList::SaveResults() {
  ChangeFile([](TContents&) {});
}

void TResultsList::CheckCanRecord() const {
  const std::string reason = WhyFileCannotBeReplaced(fileName_);
  if (!reason.empty()) throw EQuillbarError("The results cannot be recorded: " + reason);
}

// ---- The tool buttons ----

std::string TResultsList::CopyResultsText() const {
  std::vector<std::string> lines;
  std::string header;
  for (int c = 0; c < ResultColumnCount; ++c) header += (c > 0 ? "\t" : "") + std::string(ResultColumns[c].Caption);
  lines.push_back(header);
  for (int r = 0; r < ResultCount(); ++r) {
    std::string line;
    for (int c = 0; c < ResultColumnCount; ++c) line += (c > 0 ? "\t" : "") + Text(r, c);
    lines.push_back(line);
  }
  return JoinTextLines(lines);
}

void TResultsList::RenameMM(std::string oldName, const std::string& newName) {
  ChangeFile([&](TContents& contents) {
    if (newName.empty()) return;
    for (BenchmarkResult& r : contents.Rows)
      if (r.MemoryManager == oldName) {
        RenameTimeline(TimelineFile(fileName_, r.Benchmark, oldName, r.TimeRan),
                       TimelineFile(fileName_, r.Benchmark, newName, r.TimeRan));
        r.MemoryManager = newName;
      }
  });
}

void TResultsList::DeleteResultsForMM(std::string name) {
  ChangeFile([&](TContents& contents) {
    std::erase_if(contents.Rows, [&](const BenchmarkResult& r) {
      if (r.MemoryManager != name) return false;
      DeleteTimeline(TimelineFile(fileName_, r.Benchmark, r.MemoryManager, r.TimeRan));
      return true;
    });
  });
}

void TResultsList::DeleteAllResults() {
  TFileLock lock(fileName_);
  // A link to a shared file stays: its target goes, and the next save makes it anew.
  const std::string target = ResolveSymbolicLinks(fileName_);
  if (std::remove(target.c_str()) != 0 && errno != ENOENT) throw EOSError(errno, "Cannot delete " + fileName_);
  DeleteAllTimelines(fileName_);
  contents_ = {};
  lastWritten_ = std::vector<std::string>{};
  Changed(TResultsChange::Reset);
}
