#include "results/BenchmarkResults.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "framework/BuildNames.h"
#include "platform/Errors.h"
#include "platform/Files.h"
#include "results/DelimitedText.h"

const TResultColumn ResultColumns[ResultColumnCount] = {
    {"Benchmark", false, true},
    {"Memory Manager", false, true},
    {"Time Ran", false, true},
    {"Ticks (M)", true, true},
    {"Peak Addr Space (K)", true, true},
    {"CurrentSession", false, false},
    {"Peak Resident (K)", true, true},
};

std::string ResultsFile() { return ProgramFolder() + "DEVazez_" + CompilerName + ".csv"; }

// ---- The score computation's line parser ----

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
  fields.MemoryManager = line.substr(p1 + 1, p2 - p1 - 1);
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

const std::string& TResultsList::Text(int row, int column) const {
  const BenchmarkResult& r = Row(row);
  const std::string* const columns[ResultColumnCount] = {&r.Benchmark, &r.MemoryManager,    &r.TimeRan, &r.Ticks,
                                                         &r.Peak,      &r.CurrentSession, &r.Resident};
  return *columns[column];
}

void TResultsList::Changed(TResultsChange change) const {
  if (observer_) observer_(change);
}

void TResultsList::AppendRow(const std::string& benchmark, const std::string& memoryManager,
                             const std::string& timeRan, std::int64_t ticks, std::int64_t peak,
                             const std::string& sessionFlag, std::optional<std::int64_t> resident) {
  rows_.push_back({benchmark, memoryManager, timeRan, std::to_string(ticks), std::to_string(peak), sessionFlag,
                   resident ? std::to_string(*resident) : std::string()});
}

void TResultsList::AddResultRow(const std::string& benchmark, const std::string& memoryManager,
                                const std::string& timeRan, std::int64_t ticks, std::int64_t peak,
                                const std::string& sessionFlag, std::optional<std::int64_t> resident) {
  AppendRow(benchmark, memoryManager, timeRan, ticks, peak, sessionFlag, resident);
  Changed(TResultsChange::RowAppended);
}

void TResultsList::AddRunRecord(const TRunRecord& record) {
  AddResultRow(record.BenchmarkName, record.MMName, record.TimeRan, record.Ticks, record.PeakKB, "T",
               record.PeakResidentKB);
}

void TResultsList::ReloadResults() {
  rows_.clear();
  unreadLines_.clear();
  struct TNotify {
    const TResultsList& list;
    ~TNotify() { list.Changed(TResultsChange::Reset); }
  } notify{*this};
  if (!FileExists(fileName_)) return;
  const std::vector<std::string> lines = SplitTextLines(ReadWholeFile(fileName_));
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
    } catch (const EConvertError&) {
      unreadLines_.assign(lines.begin() + static_cast<std::ptrdiff_t>(i), lines.end());
      throw;
    }
    // Rows are not announced one by one: the reload ends with one reset.
    AppendRow(fields[0], fields[1], fields.size() >= 5 ? fields[4] : "", ticks, peak, "F", resident);
  }
}

void TResultsList::SaveResults() const {
  std::vector<std::string> lines;
  lines.reserve(rows_.size() + unreadLines_.size());
  for (const BenchmarkResult& r : rows_) {
    std::vector<std::string> fields = {r.Benchmark, r.MemoryManager, r.Ticks, r.Peak, r.TimeRan};
    // A row without a resident figure keeps its five fields.
    if (!r.Resident.empty()) fields.push_back(r.Resident);
    lines.push_back(JoinDelimitedText(fields));
  }
  lines.insert(lines.end(), unreadLines_.begin(), unreadLines_.end());
  ReplaceFileAtomically(fileName_, JoinTextLines(lines));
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
  if (!newName.empty())
    for (BenchmarkResult& r : rows_)
      if (r.MemoryManager == oldName) r.MemoryManager = newName;
  Changed(TResultsChange::Reset);
  SaveResults();
}

void TResultsList::DeleteResultsForMM(std::string name) {
  std::erase_if(rows_, [&](const BenchmarkResult& r) { return r.MemoryManager == name; });
  Changed(TResultsChange::Reset);
  SaveResults();
}

void TResultsList::DeleteAllResults() {
  rows_.clear();
  unreadLines_.clear();
  Changed(TResultsChange::Reset);
  if (std::remove(fileName_.c_str()) != 0 && errno != ENOENT) throw EOSError(errno, "Cannot delete " + fileName_);
}
