#include "platform/DebugTrace.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>

void DebugTrace(const char* text) {
  static const bool enabled = std::getenv("QUILLBAR_DEBUG") != nullptr;
  if (!enabled) return;
  // write() keeps the trace free of allocation and of stdio buffering.
  ssize_t ignored = write(STDERR_FILENO, text, std::strlen(text));
  ignored = write(STDERR_FILENO, "\n", 1);
  (void)ignored;
}
