/*
 * Stores usage samples as small CSV files whose paths are computed from the results file's path
 * and a row's three identifying texts, so no index has to be kept. Saving and loading share the
 * header line and the sample format, and a change to one must be made in the other. Failures are
 * raised as exceptions, while a missing file is an ordinary case for loading, renaming and
 * deleting.
 */
#include "results/UsageTimelines.h"

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "platform/Errors.h"
#include "platform/Files.h"
#include "results/DelimitedText.h"

namespace {

constexpr const char* Header = "Time (ms),Address Space (K),Resident (K)";
constexpr std::size_t LongestName = 200;

// '_' is escaped too, as %5F, which leaves it free to separate the three parts in RunFileName; '%'
// becomes %25, so an escape cannot be confused with original text.
std::string Encoded(const std::string& text) {
  std::string out;
  for (const char c : text) {
    // Without the unsigned type a byte above 127 could be negative and print as more than two hex
    // digits.
    const unsigned char b = static_cast<unsigned char>(c);
    if ((b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') || b == '.' || b == '-') {
      out += c;
    } else {
      char escape[4];
      std::snprintf(escape, sizeof escape, "%%%02X", b);
      out += escape;
    }
  }
  return out;
}

// The 64-bit FNV-1a hash, relying on unsigned overflow to wrap. Its result is part of file names,
// so another hash would lose the files of long names.
std::uint64_t Fnv1a(const std::string& text) {
  std::uint64_t hash = 14695981039346656037ull;
  for (const char c : text) hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
  return hash;
}

void Remove(const std::string& file) {
  if (std::remove(file.c_str()) != 0 && errno != ENOENT) throw EOSError(errno, "Cannot delete " + file);
}

}  // namespace

std::string TimelinesFolder(const std::string& resultsFile) {
  // Replaces the last extension: "out/a.csv" gives "out/a.timelines/".
  const std::filesystem::path path(resultsFile);
  return (path.parent_path() / (path.stem().string() + ".timelines")).string() + "/";
}

std::string RunFileName(const std::string& benchmark, const std::string& memoryManager, const std::string& timeRan) {
  std::string name = Encoded(benchmark) + "_" + Encoded(memoryManager) + "_" + Encoded(timeRan);
  if (name.size() > LongestName) {
    char hash[20];
    std::snprintf(hash, sizeof hash, "%016" PRIx64, Fnv1a(name));
    // 183 characters, '_' and 16 hex digits make exactly 200. The hash was taken from the uncut
    // name, so names that differ only after the cut still get different endings.
    name = name.substr(0, LongestName - 17) + "_" + hash;
  }
  return name;
}

std::string TimelineFile(const std::string& resultsFile, const std::string& benchmark,
                         const std::string& memoryManager, const std::string& timeRan) {
  return TimelinesFolder(resultsFile) + RunFileName(benchmark, memoryManager, timeRan) + ".csv";
}

void SaveTimeline(const std::string& file, const TUsageTimelinePoints& points) {
  std::error_code error;
  std::filesystem::create_directories(std::filesystem::path(file).parent_path(), error);
  if (error) throw EOSError(error.value(), "Cannot create the folder of " + file);
  RemoveStaleTemporariesIn(std::filesystem::path(file).parent_path().string() + "/");
  std::string text = std::string(Header) + "\r\n";
  char line[64];
  for (const TTimelinePoint& p : points) {
    // Writes the time as two integers, which keeps the decimal point a point in any locale. Digits
    // past the thousandths are dropped: 12.3456 becomes 12.345. Times must not be negative.
    std::snprintf(line, sizeof line, "%lld.%03lld,%d,%d\r\n", static_cast<long long>(p.Ms),
                  static_cast<long long>(p.Ms * 1000) % 1000, p.AddressSpaceKB, p.ResidentKB);
    text += line;
  }
  ReplaceFileAtomically(file, text);
}

std::optional<TUsageTimelinePoints> LoadTimeline(const std::string& file) {
  if (!FileExists(file)) return std::nullopt;
  const std::vector<std::string> lines = SplitTextLines(ReadWholeFile(file));
  if (lines.empty() || lines[0] != Header) throw EQuillbarError(file + " is not a usage timeline");
  TUsageTimelinePoints points;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    long long whole = 0, thousandths = 0;
    TTimelinePoint p{};
    char end = 0;
    // Exactly four conversions are wanted: a fifth means that text follows the last number, fewer
    // that a field is missing. The fraction is read as a count of thousandths, so it needs its
    // three digits: "12.345" gives 12 and 345.
    if (std::sscanf(lines[i].c_str(), "%lld.%3lld,%d,%d%c", &whole, &thousandths, &p.AddressSpaceKB, &p.ResidentKB,
                    &end) != 4)
      throw EQuillbarError(file + ", line " + std::to_string(i + 1) + ": not a usage sample");
    p.Ms = static_cast<double>(whole) + static_cast<double>(thousandths) / 1000;
    points.push_back(p);
  }
  return points;
}

void RenameTimeline(const std::string& from, const std::string& to) {
  if (from == to || !FileExists(from)) return;
  if (std::rename(from.c_str(), to.c_str()) != 0) throw EOSError(errno, "Cannot rename " + from);
}

void DeleteTimeline(const std::string& file) { Remove(file); }

void DeleteAllTimelines(const std::string& resultsFile) {
  const std::string folder = TimelinesFolder(resultsFile);
  std::error_code error;
  // With the error code, a folder that cannot be opened yields an empty loop instead of an
  // exception.
  for (const auto& entry : std::filesystem::directory_iterator(folder, error))
    if (entry.path().extension() == ".csv") Remove(entry.path().string());
  std::filesystem::remove(folder, error);  // left when something else is in it
}
