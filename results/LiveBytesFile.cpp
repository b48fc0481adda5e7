/*
 * Looks up and stores live-byte figures by benchmark and program version. StoreLiveBytes rewrites
 * the file under a lock, while StoredLiveBytes takes none and relies on the file being replaced
 * whole. The functions returned by IdleSampleChoice and StoredLiveBytesOf fix the file name and
 * version when made but read the file at each call, so figures stored in between count.
 */
#include "results/LiveBytesFile.h"

#include <charconv>
#include <vector>

#include "framework/BuildNames.h"
#include "framework/SettlePauses.h"
#include "platform/Files.h"
#include "results/DelimitedText.h"
#include "sysinfo/SystemInfoUnit.h"

namespace {

std::optional<std::int64_t> Whole(const std::string& text) {
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The number must fill the whole text: "12x" stops at the x and gives nothing, as does a value
  // too large for 64 bits.
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::vector<std::string> Lines(const std::string& fileName) {
  return FileExists(fileName) ? SplitTextLines(ReadWholeFile(fileName)) : std::vector<std::string>{};
}

}  // namespace

std::string LiveBytesFile() { return DataFolder() + "LiveBytes_" + CompilerName + ".csv"; }

std::string LiveBytesFileBeside(const std::string& resultsFile, const std::string& compiler) {
  const std::size_t slash = resultsFile.rfind('/');
  return (slash == std::string::npos ? "" : resultsFile.substr(0, slash + 1)) + "LiveBytes_" + compiler + ".csv";
}

std::optional<TLiveBytes> StoredLiveBytes(const std::string& fileName, const std::string& benchmark,
                                          const std::string& version) {
  for (const std::string& line : Lines(fileName)) {
    const std::vector<std::string> fields = SplitDelimitedText(line);
    if (fields.size() < 4 || fields[0] != benchmark || fields[1] != version) continue;
    const std::optional<std::int64_t> peak = Whole(fields[2]), end = Whole(fields[3]);
    // A matching line with unreadable numbers is passed over and the search goes on.
    if (peak && end) return TLiveBytes{*peak, *end};
  }
  return std::nullopt;
}

void StoreLiveBytes(const std::string& fileName, const std::string& benchmark, const std::string& version,
                    const TLiveBytes& live) {
  // The lock covers both the read and the replacement; otherwise two programs storing at once
  // could lose one's line.
  TFileLock lock(fileName);
  std::vector<std::string> kept;
  for (const std::string& line : Lines(fileName)) {
    const std::vector<std::string> fields = SplitDelimitedText(line);
    if (fields.empty() || fields[0] != benchmark) kept.push_back(line);
  }
  kept.push_back(JoinDelimitedText({benchmark, version, std::to_string(live.PeakBytes), std::to_string(live.EndBytes)}));
  ReplaceFileAtomically(fileName, JoinTextLines(kept));
}

TIdleSampleChoice IdleSampleChoice(const std::string& fileName) {
  if (!IdleSampleWanted()) return {};
  return [fileName, version = ProgramVersion()](const TBenchmarkClass& benchmarkClass) {
    const std::optional<TLiveBytes> live = StoredLiveBytes(fileName, benchmarkClass.GetBenchmarkName(), version);
    // Without stored figures the answer is no, the same as for a benchmark that ended with bytes
    // live.
    return live && live->EndBytes == 0;
  };
}

TLiveBytesOf StoredLiveBytesOf(const std::string& fileName) {
  return [fileName, version = ProgramVersion()](const std::string& benchmark) {
    return StoredLiveBytes(fileName, benchmark, version);
  };
}
