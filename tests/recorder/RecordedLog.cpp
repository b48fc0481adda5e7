/*
 * Reads a recorded log into memory and hands it on as bytes, as records or as the text of its
 * first problem. The three readers load the file through ReadUsageLogFile with a vector as its
 * buffer, so a failed load ends in an empty result or in the reader's message.
 */
#include "RecordedLog.h"

namespace quillbar::recorder::test {

namespace {

// Owner is the caller's vector; the pointer returned holds until that vector is resized again.
char *vectorBuffer(void *owner, NativeInt length) {
  auto &bytes = *static_cast<std::vector<char> *>(owner);
  bytes.resize(static_cast<std::size_t>(length));
  return bytes.data();
}

}  // namespace

std::vector<char> readBytes(const std::string &file) {
  std::vector<char> bytes;
  if (ReadUsageLogFile(file, &vectorBuffer, &bytes).Status != TUsageLogStatus::Loaded) bytes.clear();
  return bytes;
}

std::vector<TUsageLogRecord> readLog(const std::string &file) {
  const std::vector<char> bytes = readBytes(file);
  std::vector<TUsageLogRecord> records;
  for (NativeInt k = 0; k < static_cast<NativeInt>(bytes.size()) / UsageLogRecordSize; k++)
    records.push_back(ReadUsageLogRecord(bytes.data(), k));
  return records;
}

std::string logProblem(const std::string &file) {
  std::vector<char> bytes;
  const TUsageLogLoad load = ReadUsageLogFile(file, &vectorBuffer, &bytes);
  if (load.Status != TUsageLogStatus::Loaded) return load.Message;
  std::string problem;
  const NativeInt bad = FindRecordOutsideFormat(bytes.data(), static_cast<NativeInt>(bytes.size()), problem);
  return bad < 0 ? std::string() : "record " + std::to_string(bad) + ": " + problem;
}

}  // namespace quillbar::recorder::test
