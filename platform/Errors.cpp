#include "platform/Errors.h"

#include <cstring>

void RaiseOutOfMemory() { throw EOutOfMemory(); }
void RaiseRangeError() { throw ERangeError(); }
void RaiseIntOverflow() { throw EIntOverflow(); }

std::string SysErrorMessage(int errorCode) {
  char buffer[256];
  // The GNU variant returns a pointer that may or may not be the buffer.
  const char* text = strerror_r(errorCode, buffer, sizeof buffer);
  return text;
}

EOSError::EOSError(int errorCode)
    : EQuillbarError("System Error.  Code: " + std::to_string(errorCode) + ".\n" +
                     SysErrorMessage(errorCode)),
      errorCode_(errorCode) {}

EOSError::EOSError(int errorCode, const std::string& context)
    : EQuillbarError(context + ": " + SysErrorMessage(errorCode)), errorCode_(errorCode) {}
