/*
 * Loops over write until all bytes are out; a count of 0 succeeds without a system call.
 */
#include "platform/RawOutput.h"

#include <unistd.h>

#include <cerrno>

bool WriteStandardOutputRaw(const char* bytes, std::size_t count) {
  for (std::size_t written = 0; written < count;) {
    const ssize_t n = write(STDOUT_FILENO, bytes + written, count - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    written += static_cast<std::size_t>(n);
  }
  return true;
}
