/*
 * Checks, loads and sums up usage logs. A lookup by name settles on one path, and the reader
 * refuses a bad file step by step before it asks the caller's buffer function for room, so the
 * bytes stay the caller's to own. The summary plays the records on paper, with a size per slot in
 * place of real blocks. It and the search for a bad record judge records by the same check, with
 * the record count as the number of slots.
 */
#include "benchmarks/replay/UsageLog.h"

#include <bit>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <system_error>
#include <vector>

#include "platform/Errors.h"
#include "platform/Files.h"

// Records are copied byte for byte into 32-bit fields, so a big-endian machine would read wrong
// numbers from the little-endian log.
static_assert(std::endian::native == std::endian::little, "usage logs are read in place");

// ---- records ----

std::string RecordOutsideFormat(const TUsageLogRecord& record, NativeInt recordCount) {
  const auto outside = [recordCount](const char* field, std::int32_t index) -> std::string {
    if (index >= 0 && index < recordCount) return {};
    return std::string(field) + " " + std::to_string(index) + " lies outside the slots 0 .. " +
           std::to_string(recordCount - 1);
  };
  // A free is judged by OldIndex alone, since its NewIndex is negative by definition and its Size
  // is not used. In a log of 8 records slot 7 passes and slot 8 is refused.
  if (RecordKind(record) == TUsageLogRecordKind::Free) return outside("OldIndex", record.OldIndex);
  std::string problem = outside("NewIndex", record.NewIndex);
  if (problem.empty() && record.Size < 1) problem = "Size " + std::to_string(record.Size) + " is below 1";
  return problem;
}

NativeInt FindRecordOutsideFormat(const char* bytes, NativeInt length, std::string& problem) {
  const NativeInt n = length / UsageLogRecordSize;
  for (NativeInt k = 0; k < n; ++k) {
    problem = RecordOutsideFormat(ReadUsageLogRecord(bytes, k), n);
    if (!problem.empty()) return k;
  }
  return -1;
}

// ---- reading a log file ----

namespace {

struct TFileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

TUsageLogLoad Refused(TUsageLogLoad load, TUsageLogStatus status, const std::string& message) {
  load.Status = status;
  load.Message = message;
  return load;
}

}  // namespace

TUsageLogLoad ReadUsageLogFile(const std::string& path, TUsageLogBuffer buffer, void* owner) {
  TUsageLogLoad load;
  load.Path = path;
  std::error_code error;
  const std::filesystem::file_status status = std::filesystem::status(path, error);
  if (status.type() == std::filesystem::file_type::not_found)
    return Refused(load, TUsageLogStatus::NotFound, path + " does not exist");
  if (error) return Refused(load, TUsageLogStatus::Unreadable, path + " could not be read: " + error.message());
  // A pipe or a device would block the reader or never end.
  if (status.type() != std::filesystem::file_type::regular)
    return Refused(load, TUsageLogStatus::Unreadable, path + " is not a regular file");
  // Cleared so that the reason given below comes from this file's calls, not from an earlier
  // failure.
  errno = 0;
  std::unique_ptr<std::FILE, TFileCloser> file(std::fopen(path.c_str(), "rb"));
  // Expects errno to have been cleared before the call that failed: an errno still 0 means that
  // the file gave fewer bytes than measured, for example because it shrank.
  const auto unreadable = [&]() {
    const std::string reason = errno != 0 ? SysErrorMessage(errno) : std::string("the read ended early");
    return Refused(load, TUsageLogStatus::Unreadable, path + " could not be read: " + reason);
  };
  if (!file) return unreadable();
  // Has to come before the first seek or read on the stream. Without a stdio buffer the log is
  // read straight into the caller's memory.
  std::setvbuf(file.get(), nullptr, _IONBF, 0);
  if (std::fseek(file.get(), 0, SEEK_END) != 0) return unreadable();
  const long length = std::ftell(file.get());
  if (length < 0) return unreadable();
  if (length == 0) return Refused(load, TUsageLogStatus::Empty, path + " is empty");
  // A log shorter than one record holds nothing to replay.
  if (length < UsageLogRecordSize)
    return Refused(load, TUsageLogStatus::Empty,
                   path + " holds no whole record (" + std::to_string(length) + " bytes, a record has " +
                       std::to_string(UsageLogRecordSize) + ")");
  if (length > MaximumUsageLogBytes)
    return Refused(load, TUsageLogStatus::TooLarge,
                   path + " is too large: " + std::to_string(length) + " bytes, at most " +
                       std::to_string(MaximumUsageLogBytes) + " can be loaded");
  if (std::fseek(file.get(), 0, SEEK_SET) != 0) return unreadable();
  char* bytes = buffer(owner, static_cast<NativeInt>(length));
  errno = 0;
  if (std::fread(bytes, 1, static_cast<std::size_t>(length), file.get()) != static_cast<std::size_t>(length))
    return unreadable();
  load.Status = TUsageLogStatus::Loaded;
  return load;
}

TUsageLogLoad FindAndReadUsageLog(const std::string& fileName, TUsageLogBuffer buffer, void* owner) {
  // A name with a folder is read from there alone.
  const std::string name = NormaliseWindowsPath(fileName);
  if (name.find('/') != std::string::npos) return ReadUsageLogFile(name, buffer, owner);
  const std::string path = SearchDataFile(name);
  if (!path.empty()) return ReadUsageLogFile(path, buffer, owner);
  return Refused(TUsageLogLoad(), TUsageLogStatus::NotFound,
                 fileName + " was not found in the program's folder, the current folder or the folders of PATH");
}

// ---- what a log holds ----

TUsageLogSummary AnalyseUsageLog(const char* bytes, NativeInt length) {
  TUsageLogSummary summary;
  const NativeInt n = length / UsageLogRecordSize;
  summary.Records = n;
  // For 100 bytes n is 8 and 4 bytes trail.
  summary.TrailingBytes = length - n * UsageLogRecordSize;
  std::vector<std::int32_t> liveSize(static_cast<std::size_t>(n), 0);  // 0: a null slot
  std::vector<bool> used(static_cast<std::size_t>(n), false);
  NativeInt liveBlocks = 0;
  std::uint64_t liveBytes = 0;
  const auto receive = [&](std::int32_t slot, std::int32_t size) {
    if (!used[slot]) ++summary.SlotsUsed;
    used[slot] = true;
    liveSize[slot] = size;
    ++liveBlocks;
    liveBytes += static_cast<std::uint64_t>(size);
  };
  // Empties the slot; false when it held no block.
  const auto release = [&](std::int32_t slot) {
    // 0 can mark an empty slot because records that place a block with a Size below 1 are skipped
    // before they get here.
    if (liveSize[slot] == 0) return false;
    --liveBlocks;
    liveBytes -= static_cast<std::uint64_t>(liveSize[slot]);
    liveSize[slot] = 0;
    return true;
  };
  for (NativeInt k = 0; k < n; ++k) {
    const TUsageLogRecord r = ReadUsageLogRecord(bytes, k);
    std::string problem = RecordOutsideFormat(r, n);
    if (!problem.empty()) {
      // Only the first problem keeps its index and text; later ones are just counted.
      if (summary.RecordsOutsideFormat++ == 0) {
        summary.FirstRecordOutsideFormat = k;
        summary.Problem = std::move(problem);
      }
      continue;
    }
    switch (RecordKind(r)) {
      case TUsageLogRecordKind::Free:
        ++summary.Frees;
        if (!release(r.OldIndex)) ++summary.NullFrees;
        break;
      case TUsageLogRecordKind::Reallocation:
        ++summary.Reallocations;
        // The old size leaves before the new one enters, so a resize from 100 to 300 bytes counts
        // as 300 live bytes, not 400.
        if (!release(r.NewIndex)) ++summary.NullReallocations;
        receive(r.NewIndex, r.Size);
        break;
      case TUsageLogRecordKind::Allocation:
        ++summary.Allocations;
        // The block the slot held stays allocated: the pass never frees it.
        if (liveSize[r.NewIndex] != 0) ++summary.Overwrites;
        // On an overwrite the old block stays in the live totals but its size is lost from the
        // slot: 50 bytes put over 100 leave 150 live, and a later free takes off only 50.
        receive(r.NewIndex, r.Size);
        break;
    }
    if (liveBlocks > summary.PeakLiveBlocks) summary.PeakLiveBlocks = liveBlocks;
    if (liveBytes > summary.PeakLiveBytes) summary.PeakLiveBytes = liveBytes;
  }
  return summary;
}
