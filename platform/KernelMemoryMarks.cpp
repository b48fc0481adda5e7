/*
 * Takes the process's memory figures from the text of /proc/self/status and resets the resident
 * peak through /proc/self/clear_refs. Reading fills a stack buffer and hands it to the parser,
 * which searches the text afresh for each field, so the order of lines does not matter. One
 * switch, shared by reading and resetting, turns both off; parsing ignores it.
 */
#include "platform/KernelMemoryMarks.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstring>

namespace {

bool marksEnabled = true;

// The number after "Name:" at the start of a line, in KB; false when there is none.
bool FindField(const char* text, std::size_t n, const char* name, std::uint64_t& value) {
  const std::size_t length = std::strlen(name);
  for (std::size_t line = 0; line < n;) {
    // The name must open a line and have at least one character after it, so the scan below starts
    // inside the text.
    if (n - line > length && std::memcmp(text + line, name, length) == 0) {
      std::size_t i = line + length;
      while (i < n && (text[i] == ' ' || text[i] == '\t')) ++i;
      if (i == n || text[i] < '0' || text[i] > '9') return false;
      // "VmPeak:\t  5120 kB" gives 5120; digits end at the space and the unit is not read.
      value = 0;
      while (i < n && text[i] >= '0' && text[i] <= '9') value = value * 10 + static_cast<std::uint64_t>(text[i++] - '0');
      return true;
    }
    const void* end = std::memchr(text + line, '\n', n - line);
    if (end == nullptr) break;
    line = static_cast<std::size_t>(static_cast<const char*>(end) - text) + 1;
  }
  return false;
}

}  // namespace

TKernelMemoryMarks ParseKernelMemoryMarks(const char* text, std::size_t n) {
  TKernelMemoryMarks marks;
  const bool peak = FindField(text, n, "VmPeak:", marks.PeakAddressSpaceKB);
  const bool size = FindField(text, n, "VmSize:", marks.AddressSpaceKB);
  // The two figures count only as a pair: with one line missing, the other may be filled in but
  // stays marked unknown.
  marks.AddressSpaceKnown = peak && size;
  marks.ResidentKnown = FindField(text, n, "VmHWM:", marks.PeakResidentKB);
  return marks;
}

TKernelMemoryMarks ReadKernelMemoryMarks() {
  if (!marksEnabled) return {};
  const int fd = open("/proc/self/status", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  // The memory lines come in the first third of the file; the rest may be cut off.
  char buffer[4096];
  std::size_t used = 0;
  // One read may return less than asked, so reading goes on until the end, an error or a full
  // buffer; no terminator is added, hence the length passed on.
  for (ssize_t n; used < sizeof buffer && (n = read(fd, buffer + used, sizeof buffer - used)) > 0;)
    used += static_cast<std::size_t>(n);
  close(fd);
  return ParseKernelMemoryMarks(buffer, used);
}

bool ResetResidentHighWaterMark() {
  if (!marksEnabled) return false;
  const int fd = open("/proc/self/clear_refs", O_WRONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool reset = write(fd, "5", 1) == 1;
  close(fd);
  return reset;
}

void SetKernelMemoryMarksEnabled(bool enabled) { marksEnabled = enabled; }
