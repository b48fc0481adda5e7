/*
 * Builds the version record from two sources: the distribution's name from an os-release file and
 * the rest from uname. The name is optional and falls back to empty, while a uname failure raises
 * an error. The release text is kept whole and also split into numbers.
 */
#include "platform/OSVersion.h"

#include <sys/utsname.h>

#include <cerrno>
#include <cstdlib>
#include <string_view>

#include "platform/Errors.h"
#include "platform/Files.h"

namespace {

// Quotes as in the shell: inside double quotes a backslash escapes " \ $ and `.
std::string Unquote(const std::string& value) {
  // Quotes are removed only as a matching pair; a lone quote character is too short and comes back
  // unchanged.
  if (value.size() < 2 || (value.front() != '"' && value.front() != '\'') || value.back() != value.front())
    return value;
  const std::string inner = value.substr(1, value.size() - 2);
  if (value.front() == '\'') return inner;
  constexpr std::string_view escaped = "\"\\$`";
  std::string result;
  for (std::size_t i = 0; i < inner.size(); ++i) {
    // Skips the backslash so that the character after it is copied as it is: a\$b becomes a$b,
    // while a\nb keeps its backslash.
    if (inner[i] == '\\' && i + 1 < inner.size() && escaped.find(inner[i + 1]) != std::string_view::npos) ++i;
    result += inner[i];
  }
  return result;
}

std::string ReadPrettyName() {
  for (const char* path : {"/etc/os-release", "/usr/lib/os-release"}) {
    // The second path is tried only when the first is no regular file; a first file without the
    // key still ends the search with an empty name.
    if (!FileExists(path)) continue;
    try {
      return OsReleaseValue(ReadWholeFile(path), "PRETTY_NAME");
    } catch (const EOSError&) {
      return {};  // an unreadable file gives a line without a name, like a missing one
    }
  }
  return {};
}

}  // namespace

std::string OsReleaseValue(const std::string& contents, const std::string& key) {
  // With the "=" included, a longer key that merely begins with this one does not match.
  const std::string prefix = key + "=";
  std::size_t start = 0;
  while (start < contents.size()) {
    std::size_t end = contents.find('\n', start);
    if (end == std::string::npos) end = contents.size();
    std::string line = contents.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.compare(0, prefix.size(), prefix) == 0) return Unquote(line.substr(prefix.size()));
    start = end + 1;
  }
  return {};
}

void ParseKernelRelease(const std::string& release, TOSVersionRecord& record) {
  std::uint32_t* parts[] = {&record.Major, &record.Minor, &record.Build};
  // Cleared first, since the loop below returns at the first part it cannot read: "6.1-rc2" gives
  // 6, 1, 0.
  for (std::uint32_t* part : parts) *part = 0;
  const char* p = release.c_str();
  for (std::uint32_t* part : parts) {
    if (*p < '0' || *p > '9') return;
    char* end = nullptr;
    *part = static_cast<std::uint32_t>(std::strtoul(p, &end, 10));
    if (*end != '.') return;
    p = end + 1;
  }
}

TOSVersionRecord ReadOSVersion() {
  utsname names;
  if (uname(&names) != 0) throw EOSError(errno);
  TOSVersionRecord record;
  record.Name = ReadPrettyName();
  record.Platform = names.sysname;
  record.Release = names.release;
  ParseKernelRelease(record.Release, record);
  record.VersionText = names.version;
  return record;
}
