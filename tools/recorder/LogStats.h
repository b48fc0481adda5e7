// Reading and checking usage logs: 12-byte records of three little-endian
// signed 32-bit fields (OldIndex, Size, NewIndex), no header. A log is inside
// the format when every index it uses lies in 0 .. N-1 (N = bytes / 12) and
// every allocation or reallocation asks for at least 1 byte.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace quillbar::recorder {

struct Record {
  int32_t oldIndex;
  int32_t size;
  int32_t newIndex;

  enum Kind { Free, Realloc, Alloc };
  Kind kind() const {
    if (newIndex < 0) return Free;
    return newIndex == oldIndex ? Realloc : Alloc;
  }
  bool operator==(const Record &) const = default;
};

inline int32_t readLe32(const unsigned char *p) {
  return (int32_t)((uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24);
}

// The records of a log; a trailing piece shorter than 12 bytes is ignored.
inline std::vector<Record> parseRecords(const std::vector<unsigned char> &bytes) {
  std::vector<Record> records(bytes.size() / 12);
  for (size_t i = 0; i < records.size(); i++) {
    const unsigned char *p = bytes.data() + i * 12;
    records[i] = {readLe32(p), readLe32(p + 4), readLe32(p + 8)};
  }
  return records;
}

inline bool readFile(const std::string &name, std::vector<unsigned char> &bytes, std::string &error) {
  FILE *f = std::fopen(name.c_str(), "rb");
  if (!f) {
    error = "cannot open the file";
    return false;
  }
  bytes.clear();
  unsigned char chunk[1 << 16];
  size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) bytes.insert(bytes.end(), chunk, chunk + n);
  bool ok = !std::ferror(f);
  std::fclose(f);
  if (!ok) error = "cannot read the file";
  return ok;
}

// Why record k is outside the format, or an empty text.
inline std::string formatError(const Record &r, size_t k, size_t count) {
  auto inRange = [count](int32_t i) { return i >= 0 && (size_t)i < count; };
  std::string at = "record " + std::to_string(k) + ": ";
  if (r.kind() == Record::Free) {
    if (!inRange(r.oldIndex))
      return at + "free of slot " + std::to_string(r.oldIndex) + " outside 0.." + std::to_string(count - 1);
    return {};
  }
  if (!inRange(r.newIndex))
    return at + "slot " + std::to_string(r.newIndex) + " outside 0.." + std::to_string(count - 1);
  if (r.kind() == Record::Alloc && !inRange(r.oldIndex))
    return at + "OldIndex " + std::to_string(r.oldIndex) + " outside 0.." + std::to_string(count - 1);
  if (r.size < 1) return at + "size " + std::to_string(r.size) + " below 1";
  return {};
}

struct LogStats {
  uint64_t records = 0;
  uint64_t allocs = 0;
  uint64_t reallocs = 0;
  uint64_t frees = 0;
  uint64_t slotsUsed = 0;      // highest slot written + 1
  uint64_t peakLiveBytes = 0;  // largest sum of live block sizes during one pass
  std::string error;           // first record outside the format, if any
};

// Plays the log as a replay pass does (an allocation over a filled slot leaves
// the old block allocated) and measures it.
inline LogStats analyseLog(const std::vector<unsigned char> &bytes) {
  LogStats s;
  std::vector<Record> records = parseRecords(bytes);
  s.records = records.size();
  std::vector<int64_t> live(records.size(), 0);
  uint64_t liveBytes = 0;
  for (size_t k = 0; k < records.size(); k++) {
    const Record &r = records[k];
    s.error = formatError(r, k, records.size());
    if (!s.error.empty()) return s;
    switch (r.kind()) {
      case Record::Free:
        s.frees++;
        liveBytes -= live[r.oldIndex];
        live[r.oldIndex] = 0;
        break;
      case Record::Realloc:
        s.reallocs++;
        liveBytes -= live[r.newIndex];
        live[r.newIndex] = r.size;
        liveBytes += r.size;
        break;
      case Record::Alloc:
        s.allocs++;
        live[r.newIndex] = r.size;
        liveBytes += r.size;
        break;
    }
    if (r.kind() != Record::Free && (uint64_t)r.newIndex + 1 > s.slotsUsed) s.slotsUsed = (uint64_t)r.newIndex + 1;
    if (liveBytes > s.peakLiveBytes) s.peakLiveBytes = liveBytes;
  }
  return s;
}

}  // namespace quillbar::recorder
