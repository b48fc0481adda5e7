#include "results/BenchmarkResults.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include "framework/BuildNames.h"
#include "platform/Clock.h"
#include "platform/Errors.h"
#include "platform/Files.h"
#include "platform/Process.h"
#include "results/DelimitedText.h"
#include "results/MachineEnvironment.h"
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

// The end of the raw field that starts at start: the next ';', or, for a field opened
// by '"', the next ';' after its closing quote (a field whose quote is never closed
// ends at the next ';' like any other).
std::size_t FieldEnd(const std::string& line, std::size_t start) {
  if (start < line.size() && line[start] == '"') {
    for (std::size_t i = start + 1; i < line.size(); ++i) {
      if (line[i] != '"') continue;
      if (i + 1 < line.size() && line[i + 1] == '"') {
        ++i;
      } else if (i + 1 == line.size() || line[i + 1] == ';') {
        return i + 1;
      }
    }
  }
  return std::min(line.find(';', start), line.size());
}

}  // namespace

std::optional<TResultLineFields> ParseResultLine(const std::string& line) {
  const std::size_t p1 = FieldEnd(line, 0);
  if (p1 == line.size() || p1 == 0) return std::nullopt;
  const std::size_t p2 = FieldEnd(line, p1 + 1);
  if (p2 == line.size() || p2 == p1 + 1) return std::nullopt;
  const std::size_t p3 = line.find(';', p2 + 1);
  if (p3 == std::string::npos || p3 == p2 + 1) return std::nullopt;
  // Without a fourth ';' the peak runs to the end of the line.
  const std::size_t p4 = std::min(line.find(';', p3 + 1), line.size());
  if (p4 == p3 + 1 && p4 < line.size()) return std::nullopt;
  TResultLineFields fields;
  fields.Benchmark = Unquoted(line.substr(0, p1));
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

using TContents = TResultsList::TContents;

constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";

// A figure of a row: a non-negative integer.
std::optional<std::int64_t> Figure(const std::string& text) {
  try {
    const std::int32_t value = StrToInt(text);
    if (value >= 0) return value;
  } catch (const EConvertError&) {
  }
  return std::nullopt;
}

// The row a line holds; nothing for a line that is not one.
std::optional<BenchmarkResult> RowOfLine(const std::string& line) {
  // A NUL or an unclosed quote: a damaged line, which a row would not write back whole.
  if (line.find('\0') != std::string::npos || std::count(line.begin(), line.end(), '"') % 2 != 0)
    return std::nullopt;
  const std::vector<std::string> fields = SplitDelimitedText(line);
  if (fields.size() < 4) return std::nullopt;
  const std::string& first = fields[0];
  if (std::all_of(first.begin(), first.end(), [](char c) { return static_cast<unsigned char>(c) <= ' '; }))
    return std::nullopt;
  const std::optional<std::int64_t> ticks = Figure(fields[2]), peak = Figure(fields[3]);
  std::optional<std::int64_t> resident;  // older lines have no sixth field
  if (fields.size() >= 6 && !fields[5].empty()) {
    resident = Figure(fields[5]);
    if (!resident) return std::nullopt;
  }
  if (!ticks || !peak) return std::nullopt;
  BenchmarkResult row =
      NewRow(fields[0], fields[1], fields.size() >= 5 ? fields[4] : "", *ticks, *peak, "F", resident);
  // The figures of the field table and any a later version wrote after them.
  if (fields.size() > 6) row.Figures.assign(fields.begin() + 6, fields.end());
  row.LineFieldCount = fields.size();
  return row;
}

// What a file holds as the list reads it.
struct TFileRead {
  TContents Contents;
  std::size_t UnreadCount = 0;
  std::optional<TFileIdentity> Identity;  // none: there is no file
};

// Reads the file line by line, never whole; without keep it only counts the lines that
// are not rows.
TFileRead ReadResultsFile(const std::string& fileName, bool keep = true) {
  TFileRead read;
  if (!FileExists(fileName)) {
    // A folder, FIFO or device in the file's place is no missing file; a file that
    // another process made since the first look is read.
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(fileName, error);
    if (!std::filesystem::exists(status)) return read;
    if (!std::filesystem::is_regular_file(status)) throw EQuillbarError(fileName + " is not a regular file");
  }
  bool first = true;
  TLineSplitter lines([&](std::string& line) {
    if (first && line.starts_with(ByteOrderMark)) line.erase(0, ByteOrderMark.size());
    first = false;
    std::optional<BenchmarkResult> row = RowOfLine(line);
    if (!row) ++read.UnreadCount;
    if (!keep) return;
    if (row) read.Contents.Rows.push_back(std::move(*row));
    else read.Contents.UnreadLines.push_back({read.Contents.Rows.size(), std::move(line)});
  });
  read.Identity = ReadFileInPieces(fileName, [&](std::string_view piece) { lines.Add(piece); });
  lines.Finish();
  return read;
}

// The rows and the unread lines in file order, each line with its CR LF.
void WriteContents(const TContents& contents, const TTextSink& sink) {
  auto unread = contents.UnreadLines.begin();
  const auto line = [&](std::string_view text) {
    sink(text);
    sink("\r\n");
  };
  for (std::size_t i = 0; i <= contents.Rows.size(); ++i) {
    for (; unread != contents.UnreadLines.end() && unread->RowsBefore <= i; ++unread) line(unread->Text);
    if (i < contents.Rows.size()) line(ResultFileLine(contents.Rows[i]));
  }
}

// Removes the rows that remove says so of; the unread lines keep their places.
void EraseRows(TContents& contents, const std::function<bool(const BenchmarkResult&)>& remove) {
  std::vector<BenchmarkResult> kept;
  auto unread = contents.UnreadLines.begin();
  for (std::size_t i = 0; i < contents.Rows.size(); ++i) {
    for (; unread != contents.UnreadLines.end() && unread->RowsBefore <= i; ++unread) unread->RowsBefore = kept.size();
    if (!remove(contents.Rows[i])) kept.push_back(std::move(contents.Rows[i]));
  }
  for (; unread != contents.UnreadLines.end(); ++unread) unread->RowsBefore = kept.size();
  contents.Rows = std::move(kept);
}

// Marks the rows of the file read anew that are this session's rows of the list (flag
// "T"), matching lines one for one.
void MarkSessionRows(TContents& read, const TContents& list) {
  std::unordered_map<std::string, int> session;
  for (const BenchmarkResult& row : list.Rows)
    if (row.CurrentSession == "T") ++session[ResultFileLine(row)];
  if (session.empty()) return;
  for (BenchmarkResult& row : read.Rows) {
    const auto it = session.find(ResultFileLine(row));
    if (it == session.end() || it->second == 0) continue;
    --it->second;
    row.CurrentSession = "T";
  }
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

namespace {

// A time ran one millisecond later; a text that is no time ran gets a mark appended.
std::string NextMillisecond(const std::string& timeRan) {
  std::tm t{};
  int ms = 0;
  char end = 0;
  if (std::sscanf(timeRan.c_str(), "%4d%2d%2d %2d:%2d:%2d.%3d%c", &t.tm_year, &t.tm_mon, &t.tm_mday, &t.tm_hour,
                  &t.tm_min, &t.tm_sec, &ms, &end) != 7)
    return timeRan + "+";
  t.tm_year -= 1900;
  t.tm_mon -= 1;
  std::time_t seconds = timegm(&t);
  if (++ms == 1000) {
    ms = 0;
    ++seconds;
  }
  gmtime_r(&seconds, &t);
  char text[32];
  std::snprintf(text, sizeof text, "%04d%02d%02d %02d:%02d:%02d.%03d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday,
                t.tm_hour, t.tm_min, t.tm_sec, ms);
  return text;
}

// True when another row of the contents, or a file already there, has the row's
// timeline file.
bool TimelineTaken(const TContents& contents, const std::string& resultsFile, const BenchmarkResult& row) {
  const std::string file = TimelineFile(resultsFile, row.Benchmark, row.MemoryManager, row.TimeRan);
  return FileExists(file) || std::any_of(contents.Rows.begin(), contents.Rows.end(), [&](const BenchmarkResult& r) {
           return TimelineFile(resultsFile, r.Benchmark, r.MemoryManager, r.TimeRan) == file;
         });
}

// The timeline file of a row.
std::string TimelineOf(const std::string& resultsFile, const BenchmarkResult& row) {
  return TimelineFile(resultsFile, row.Benchmark, row.MemoryManager, row.TimeRan);
}

// The timeline names of the rows of the file whose line holds text (the date and
// second of a time ran): the file is read line by line, and only those lines parsed.
std::unordered_set<std::string> TimelinesOfRowsHolding(const std::string& resultsFile, const std::string& text) {
  std::unordered_set<std::string> names;
  if (!FileExists(resultsFile)) return names;
  TLineSplitter lines([&](std::string& line) {
    if (line.find(text) == std::string::npos) return;
    if (const std::optional<BenchmarkResult> row = RowOfLine(line)) names.insert(TimelineOf(resultsFile, *row));
  });
  ReadFileInPieces(resultsFile, [&](std::string_view piece) { lines.Add(piece); });
  lines.Finish();
  return names;
}

}  // namespace

namespace {

// The machine's environment report beside the file, once per process, file and
// manager: the process's own manager with the library that serves its heap.
void KeepEnvironmentOnce(const std::string& file, const std::string& manager) {
  static std::set<std::pair<std::string, std::string>> kept;
  if (kept.count({file, manager}) != 0) return;
  KeepMachineEnvironment(file, {manager, manager == ResultMMName ? LibraryServingMalloc() : std::string()});
  kept.insert({file, manager});  // a report that could not be written is tried again
}

}  // namespace

void TResultsList::AddRunRecord(const TRunRecord& record) {
  BenchmarkResult row = NewRow(record.BenchmarkName, record.MMName, record.TimeRan, record.Ticks, record.PeakKB, "T",
                               record.PeakResidentKB);
  row.Figures = RowFieldsOfRecord(record);
  std::string timeline;  // the file written for the row; removed when the row is not written
  bool written = false;
  lastTimelineSaveNs_ = 0;
  try {
    TFileLock lock(fileName_);
    // Under the lock: two rows of one benchmark and manager in one millisecond would
    // share a timeline, so the later one is moved on by a millisecond.
    const auto saveTimeline = [&](const std::function<void()>& makeUnique) {
      if (record.Timeline.empty()) return;
      makeUnique();
      const std::string file = TimelineOf(fileName_, row);
      const std::int64_t saveStart = QueryPerformanceCounter();
      SaveTimeline(file, record.Timeline);
      lastTimelineSaveNs_ = QueryPerformanceCounter() - saveStart;
      timeline = file;
    };
    if (WritesWholeFile()) {
      ChangeLockedFile([&](TContents& contents) {
        saveTimeline([&] {
          while (TimelineTaken(contents, fileName_, row)) row.TimeRan = NextMillisecond(row.TimeRan);
        });
        contents.Rows.push_back(row);
      }, true);
    } else {
      saveTimeline([&] { MakeTimelineNameUnique(row); });
      const bool othersChanged = AppendLockedRows(&row);
      written = true;
      CatchUp(othersChanged);
    }
    written = true;
  } catch (...) {
    if (!written) {
      if (!timeline.empty()) std::remove(timeline.c_str());
      // The row is not lost: it stays in the list, and the next change writes it.
      contents_.Rows.push_back(row);
      Changed(TResultsChange::RowAppended);
    }
    throw;
  }
  KeepEnvironmentOnce(fileName_, record.MMName);
}

void TResultsList::ReloadResults() {
  struct TNotify {
    const TResultsList& list;
    ~TNotify() { list.Changed(TResultsChange::Reset); }
  } notify{*this};
  TFileRead read = ReadResultsFile(fileName_);
  contents_ = std::move(read.Contents);
  Saved(read.Identity);
}

void TResultsList::AttachToFile() {
  const TFileRead read = ReadResultsFile(fileName_, false);
  contents_ = {};
  Saved(read.Identity);
  mirrorsFile_ = false;
  unreadCount_ = read.UnreadCount;
  Changed(TResultsChange::Reset);
}

void TResultsList::Saved(std::optional<TFileIdentity> identity) {
  known_ = true;
  identity_ = identity;
  savedRows_ = contents_.Rows.size();
  mirrorsFile_ = true;
  unreadCount_ = contents_.UnreadLines.size();
}

std::string TResultsList::UnreadLinesWarning() const {
  if (unreadCount_ == 0) return "";
  return "Warning: kept " + std::to_string(unreadCount_) + (unreadCount_ == 1 ? " line" : " lines") + " of " +
         fileName_ + " unread (not result rows)";
}

bool TResultsList::WritesWholeFile() const { return !known_ || (mirrorsFile_ && !PathExists(fileName_)); }

void TResultsList::ChangeFile(const std::function<void(TContents&)>& change, bool recording) {
  TFileLock lock(fileName_);
  ChangeLockedFile(change, recording);
}

// The file as it is now is the truth about what others did since this list last read
// or wrote it; the list adds the rows it has not written yet. A list that never read
// the file, or whose file is gone, is the master copy and is written as it is.
void TResultsList::ChangeLockedFile(const std::function<void(TContents&)>& change, bool recording) {
  TFileRead read = ReadResultsFile(fileName_);
  TContents merged;
  bool othersChanged = false;
  if (!read.Identity || !known_) {
    merged = contents_;
  } else {
    othersChanged = read.Identity != identity_;
    merged = std::move(read.Contents);
    MarkSessionRows(merged, contents_);
    merged.Rows.insert(merged.Rows.end(), contents_.Rows.begin() + static_cast<std::ptrdiff_t>(savedRows_),
                       contents_.Rows.end());
  }
  change(merged);
  ReplaceFileAtomically(fileName_, [&](const TTextSink& sink) { WriteContents(merged, sink); });
  contents_ = std::move(merged);
  Saved(FileIdentityOf(fileName_));
  Changed(recording && !othersChanged ? TResultsChange::RowAppended : TResultsChange::Reset);
}

void TResultsList::MakeTimelineNameUnique(BenchmarkResult& row) const {
  std::optional<std::string> scanned;  // the date and second whose timelines are in taken
  std::unordered_set<std::string> taken;
  for (;;) {
    const std::string second = row.TimeRan.substr(0, std::string_view("YYYYMMDD HH:NN:SS").size());
    if (scanned != second) {
      taken = TimelinesOfRowsHolding(fileName_, second);
      for (std::size_t i = savedRows_; i < contents_.Rows.size(); ++i) taken.insert(TimelineOf(fileName_, contents_.Rows[i]));
      scanned = second;
    }
    const std::string file = TimelineOf(fileName_, row);
    if (!FileExists(file) && taken.count(file) == 0) return;
    row.TimeRan = NextMillisecond(row.TimeRan);
  }
}

bool TResultsList::AppendLockedRows(const BenchmarkResult* row) {
  const std::optional<TFileIdentity> before = FileIdentityOf(fileName_);
  std::string text;
  // A last line without its end (a damaged line kept unread) stays a line of its own.
  const std::optional<char> last = LastByteOf(fileName_);
  if (last && *last != '\n' && *last != '\r') text += "\r\n";
  for (std::size_t i = savedRows_; i < contents_.Rows.size(); ++i) text += ResultFileLine(contents_.Rows[i]) + "\r\n";
  if (row != nullptr) text += ResultFileLine(*row) + "\r\n";
  const TFileIdentity after = AppendToFile(fileName_, text);
  if (row != nullptr) contents_.Rows.push_back(*row);
  const bool othersChanged = before != identity_;
  savedRows_ = contents_.Rows.size();
  identity_ = after;
  return othersChanged;
}

void TResultsList::CatchUp(bool othersChanged) {
  if (!mirrorsFile_ || !othersChanged) {
    Changed(TResultsChange::RowAppended);
    return;
  }
  // Another process wrote the file since: the list shows the file as it is now.
  identity_ = TFileIdentity{};  // unknown until the file is read again
  TFileRead read = ReadResultsFile(fileName_);
  MarkSessionRows(read.Contents, contents_);
  contents_ = std::move(read.Contents);
  Saved(read.Identity);
  Changed(TResultsChange::Reset);
}

void TResultsList::SaveResults() {
  if (mirrorsFile_) {
    ChangeFile([](TContents&) {});
    return;
  }
  if (!HasUnsavedRows()) return;
  TFileLock lock(fileName_);
  CatchUp(AppendLockedRows(nullptr));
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
    EraseRows(contents, [&](const BenchmarkResult& r) {
      if (r.MemoryManager != name) return false;
      DeleteTimeline(TimelineFile(fileName_, r.Benchmark, r.MemoryManager, r.TimeRan));
      return true;
    });
  });
}

void TResultsList::DeleteAllResults() {
  TFileLock lock(fileName_);
  // Emptied, not deleted: a writer that finds the file gone would write back every row
  // it holds, while an empty file tells it that its rows were removed.
  DeleteAllTimelines(fileName_);
  ReplaceFileAtomically(fileName_, "");
  contents_ = {};
  Saved(FileIdentityOf(fileName_));
  Changed(TResultsChange::Reset);
}
