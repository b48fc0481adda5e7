// The usage-log format and its one reader, shared by the replays, the console's
// --check-log and quillbar-logstat. It needs nothing from the memory manager under
// test: the caller says where the log's bytes go.
//
// A usage log is a flat file of 12-byte records (OldIndex, Size, NewIndex: signed
// 32-bit little-endian). NewIndex < 0 frees slot OldIndex; NewIndex = OldIndex
// resizes that slot (a null slot is allocated); otherwise slot NewIndex receives a
// new block and OldIndex is not read. A log of L bytes has N = L div 12 records and
// N slots; a trailing piece shorter than a record is ignored.
#pragma once
#include <cstdint>
#include <cstring>
#include <string>

#include "platform/MemoryManager.h"

// ---- records ----

struct TUsageLogRecord {
  std::int32_t OldIndex;
  std::int32_t Size;
  std::int32_t NewIndex;
  bool operator==(const TUsageLogRecord&) const = default;
};
constexpr NativeInt UsageLogRecordSize = 12;
static_assert(sizeof(TUsageLogRecord) == UsageLogRecordSize);

enum class TUsageLogRecordKind { Free, Reallocation, Allocation };

constexpr TUsageLogRecordKind RecordKind(const TUsageLogRecord& record) {
  if (record.NewIndex < 0) return TUsageLogRecordKind::Free;
  return record.NewIndex == record.OldIndex ? TUsageLogRecordKind::Reallocation
                                            : TUsageLogRecordKind::Allocation;
}

// Record k of a log's bytes, read in place.
inline TUsageLogRecord ReadUsageLogRecord(const char* bytes, NativeInt k) {
  TUsageLogRecord record;
  std::memcpy(&record, bytes + k * UsageLogRecordSize, sizeof record);
  return record;
}

// Why a record lies outside the format of a log of recordCount records (an index it
// uses outside 0 .. recordCount - 1, or a Size below 1), or the empty text. The
// OldIndex of an allocation is not used and not checked.
std::string RecordOutsideFormat(const TUsageLogRecord& record, NativeInt recordCount);

// The first record of the log outside the format, or -1; problem receives the text.
NativeInt FindRecordOutsideFormat(const char* bytes, NativeInt length, std::string& problem);

// ---- reading a log file ----

// What reading a log found. A file of 0 bytes counts as no log.
enum class TUsageLogStatus { Loaded, NotFound, Empty, Unreadable, TooLarge };
struct TUsageLogLoad {
  TUsageLogStatus Status = TUsageLogStatus::NotFound;
  std::string Path;     // the file that was found, if any
  std::string Message;  // for the user, unless Loaded
};

// The largest log that is read: what a managed string can hold.
constexpr std::int64_t MaximumUsageLogBytes = INT32_MAX - 10;

// Gives the buffer of length bytes that receives the log; owner is the caller's.
using TUsageLogBuffer = char* (*)(void* owner, NativeInt length);

// Reads the regular file at path (taken as it is) whole into the buffer that
// buffer(owner, L) gives, in one read. Anything but a readable regular file of 1 to
// MaximumUsageLogBytes bytes is refused before a buffer is asked for, except a read
// that ends early; the result says which.
TUsageLogLoad ReadUsageLogFile(const std::string& path, TUsageLogBuffer buffer, void* owner);

// As ReadUsageLogFile for a log name as the replays look it up: a bare name in the
// program's folder, the current folder, then the folders of PATH.
TUsageLogLoad FindAndReadUsageLog(const std::string& fileName, TUsageLogBuffer buffer, void* owner);

// ---- what a log holds ----

// Counts of a log and what playing it once keeps live (records outside the format
// are counted and not played).
struct TUsageLogSummary {
  NativeInt Records = 0;
  NativeInt TrailingBytes = 0;
  NativeInt Allocations = 0;
  NativeInt Reallocations = 0;
  NativeInt NullReallocations = 0;  // reallocations of a null slot
  NativeInt Frees = 0;
  NativeInt NullFrees = 0;          // frees of a null slot
  NativeInt Overwrites = 0;         // allocations into a slot that still holds a block
  NativeInt SlotsUsed = 0;          // distinct slots that received a block
  NativeInt PeakLiveBlocks = 0;
  std::uint64_t PeakLiveBytes = 0;
  NativeInt RecordsOutsideFormat = 0;
  NativeInt FirstRecordOutsideFormat = -1;
  std::string Problem;              // why that record lies outside
};
TUsageLogSummary AnalyseUsageLog(const char* bytes, NativeInt length);
