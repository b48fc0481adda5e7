// The results file and the results list: one row per recorded benchmark run, held in
// insertion order, read from and written back to the file shared by every build made
// with the same compiler.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "framework/RunProtocol.h"
#include "platform/Files.h"
#include "results/RowFields.h"

// One row; every value is held as text.
struct BenchmarkResult {
  std::string Benchmark;
  std::string MemoryManager;
  std::string TimeRan;  // "YYYYMMDD HH:NN:SS.ZZZ", or empty
  std::string Ticks;    // MTicks, decimal
  std::string Peak;     // peak address space above the baseline, KB, decimal
  std::string CurrentSession;  // "T" recorded in this session, "F" read from the file
  std::string Resident;  // peak resident set above the start-up one, KB, decimal; empty when unknown
  // The fields after the resident one, in the order of RowFieldColumns, as the line
  // holds them (fewer than the table for an older line, more for a newer one).
  std::vector<std::string> Figures{};
  // How many fields the line it was read from had, so that an empty resident field
  // is written back; 0 for a row recorded here.
  std::size_t LineFieldCount = 0;

  // One of those fields; empty when the row has none.
  const std::string& Figure(TRowField field) const;
  TPeakKinds PeakKinds() const { return ParsePeakKinds(Figure(rfPeakKind)); }
};

// The list's columns in display order; "CurrentSession" is not shown (width 0). The
// resident column, which older files lack, comes after the five of every line, and the
// row's further figures after it.
constexpr int ResultColumnCount = 7 + RowFieldCount;
extern const std::array<TResultColumn, ResultColumnCount> ResultColumns;
// The width the list gives the column "Peak Addr Space (K)" after a reload.
constexpr int PeakColumnWidth = 120;

// The data folder (the program's folder when writable), "DEVazez_", CompilerName, ".csv".
std::string ResultsFile();

// ---- The score computation's own line parser ----

struct TResultLineFields {
  std::string Benchmark;
  std::string MemoryManager;  // without the quotes of a quoted field
  std::int32_t Ticks;
  std::int32_t Peak;
};

// The file line of a row: benchmark, memory manager, ticks, peak, time ran, and the
// resident figure and further figures when the row has them.
std::string ResultFileLine(const BenchmarkResult& row);

// Splits a raw file line at its first four ';' outside the quotes of a quoted name (the
// names come back as the list shows them). Returns nothing for a rejected line; raises
// EConvertError when the ticks or peak field is not an integer.
std::optional<TResultLineFields> ParseResultLine(const std::string& line);

// The sixth field of a raw file line, the peak resident set: nothing when the line has
// no such field or it is empty (a line written before the field existed). Separators
// inside double quotes do not count. Raises EConvertError when it is not an integer.
std::optional<std::int32_t> ParseResidentField(const std::string& line);

// ---- The results list ----

enum class TResultsChange {
  Reset,       // rows removed, renamed or reloaded: show the list anew
  RowAppended  // one row added at the end
};

class TResultsList {
 public:
  using TObserver = std::function<void(TResultsChange)>;

  explicit TResultsList(std::string fileName = ResultsFile());

  const std::string& FileName() const { return fileName_; }
  // Called after every change of the rows.
  void SetObserver(TObserver observer) { observer_ = std::move(observer); }

  int ResultCount() const { return static_cast<int>(contents_.Rows.size()); }
  const BenchmarkResult& Row(int index) const { return contents_.Rows.at(static_cast<std::size_t>(index)); }
  // A column of a row, in the order of ResultColumns; a sampled peak ends in "~".
  std::string Text(int row, int column) const;

  // Appends a row to the list only; the file is not touched.
  void AddResultRow(const std::string& benchmark, const std::string& memoryManager,
                    const std::string& timeRan, std::int64_t ticks, std::int64_t peak,
                    const std::string& sessionFlag, std::optional<std::int64_t> resident = std::nullopt);
  // A run of this session: the row with flag "T", written to the file at once with its
  // timeline. A row whose timeline name another row of the file has (same benchmark,
  // manager and millisecond) gets the next free millisecond as its time ran. The row
  // (after any the list has not written yet) is appended to the file under its lock,
  // which is not read whole for it; when another process wrote the file since, a list
  // that holds the file's rows reads it again. A list that never read the file, or
  // whose file is gone, writes the file whole as for any change. When the write fails
  // the row stays in the list (without its timeline), is written by the next change,
  // and the error is raised.
  void AddRunRecord(const TRunRecord& record);
  // How long the last AddRunRecord took to write its row's timeline file, in ns (0 for
  // a row without a timeline): the overhead figures tell it apart from the row's write.
  std::int64_t LastTimelineSaveNs() const { return lastTimelineSaveNs_; }

  // Empties the list and reads the file into it (a missing file is no error; a leading
  // UTF-8 byte-order mark is skipped). A line that is not a row (too few fields, a blank
  // benchmark, a figure that is no integer or is negative, an unclosed quote, a NUL) is
  // kept unread: every later save writes it back, byte for byte, in its place among the
  // rows. UnreadLinesWarning then says how many. The caller then shows the scores (and
  // the window selects the first row and sizes the columns).
  void ReloadResults();
  // Reads the file as ReloadResults does, for its unread lines, but keeps none of its
  // rows: the list then holds only the rows it records itself, as a run on the console,
  // which shows no list, needs with a results file of any size. Saving it adds those
  // rows; a change that edits rows reads all of the file's rows again.
  void AttachToFile();
  // Rows of the list that are not in the file yet (added to the list only, or a write
  // that failed).
  bool HasUnsavedRows() const { return savedRows_ < contents_.Rows.size(); }
  // Empty when the file as last read or written holds rows only; otherwise a warning
  // naming the file and how many of its lines are kept unread.
  std::string UnreadLinesWarning() const;
  // Writes the list to the file. Like every change of the file, under the file's lock
  // and from the file as it is now: rows that another process added since this list
  // last read or wrote the file are kept (and join the list), rows it removed stay
  // removed (unless the whole file is gone); the file is replaced whole or not at all.
  // The file is read and written piece by piece. A list attached to the file only
  // appends its unsaved rows.
  void SaveResults();
  // Raises the reason why the file could not be written (its folder is not writable,
  // the file cannot be read or is no regular file), so that a run can refuse before
  // its first benchmark instead of losing its results at the end.
  void CheckCanRecord() const;

  // ---- The tool buttons of the list; the window shows the scores afterwards ----

  // Column captions, then every row, tab-separated, CR LF after every line.
  std::string CopyResultsText() const;
  // Every row of exactly this memory manager gets newName (nothing when newName is
  // empty); then the file is saved.
  void RenameMM(std::string oldName, const std::string& newName);
  // Removes every row of exactly this memory manager; then the file is saved. The name
  // is taken by value: the caller usually passes a row's own text, which the removal moves.
  void DeleteResultsForMM(std::string name);
  // Empties the list and the file: a change like any other, made under the file's lock,
  // so that a process writing at the same time adds its new rows and never brings
  // back the cleared ones. Every timeline goes with the rows.
  void DeleteAllResults();

  // A line of the file that is not a row, and how many rows come before it.
  struct TUnreadLine {
    std::size_t RowsBefore;
    std::string Text;
  };
  // The file as the list holds it.
  struct TContents {
    std::vector<BenchmarkResult> Rows;
    std::vector<TUnreadLine> UnreadLines;  // in file order
  };

 private:
  // Locks the file and changes it whole (ChangeLockedFile).
  void ChangeFile(const std::function<void(TContents&)>& change, bool recording = false);
  // Under the lock: reads the file, merges the rows not written yet into it, lets
  // change edit the merged contents, writes them and makes them the list.
  void ChangeLockedFile(const std::function<void(TContents&)>& change, bool recording);
  // True when a change must write the file whole: the list never read it (it is the
  // master copy), or it holds the file's rows and the file is gone.
  bool WritesWholeFile() const;
  // Under the lock: appends the unsaved rows and then row (when given) to the file, and
  // takes them into the list. True when another process wrote the file since the list
  // last read or wrote it.
  bool AppendLockedRows(const BenchmarkResult* row);
  // After an append: a list that holds the file's rows and missed what others wrote
  // reads the file again.
  void CatchUp(bool othersChanged);
  // Under the lock: moves row on by a millisecond until no row of the file or of the
  // list's unsaved rows, and no file of the timelines folder, has its timeline name.
  void MakeTimelineNameUnique(BenchmarkResult& row) const;
  // The list now holds what the file holds (with that identity, or none for no file).
  void Saved(std::optional<TFileIdentity> identity);
  void Changed(TResultsChange change) const;

  std::string fileName_;
  TContents contents_;
  // Read or written once: until then the list is the file's master copy.
  bool known_ = false;
  // The file as this list last read or wrote it; none when it was missing.
  std::optional<TFileIdentity> identity_;
  // The rows of contents_ before this index are in the file; the rest are unsaved.
  std::size_t savedRows_ = 0;
  // contents_ holds the file's rows (false after AttachToFile: only its own).
  bool mirrorsFile_ = true;
  // The file's lines that are not rows, as last read or written.
  std::size_t unreadCount_ = 0;
  TObserver observer_;
  std::int64_t lastTimelineSaveNs_ = 0;
};
