// The error types that program code raises; each carries the message the user sees.
#pragma once
#include <exception>
#include <string>
#include <utility>

// The message is held in a std::string: short messages such as "Out of memory" fit in
// the string itself, so raising them needs no heap when the heap is exhausted.
class EQuillbarError : public std::exception {
 public:
  explicit EQuillbarError(std::string message) : message_(std::move(message)) {}
  const char* what() const noexcept override { return message_.c_str(); }

 private:
  std::string message_;
};

class EOutOfMemory : public EQuillbarError {
 public:
  EOutOfMemory() : EQuillbarError("Out of memory") {}
};

class EInvalidPointer : public EQuillbarError {
 public:
  EInvalidPointer() : EQuillbarError("Invalid pointer operation") {}
};

class ERangeError : public EQuillbarError {
 public:
  ERangeError() : EQuillbarError("Range check error") {}
};

class EIntOverflow : public EQuillbarError {
 public:
  EIntOverflow() : EQuillbarError("Integer overflow") {}
};

// Raise the errors of the checked calls and of the range checks; out of line and
// cold, so that the paths that check stay short.
[[noreturn, gnu::cold, gnu::noinline]] void RaiseOutOfMemory();
[[noreturn, gnu::cold, gnu::noinline]] void RaiseRangeError();
[[noreturn, gnu::cold, gnu::noinline]] void RaiseIntOverflow();

// An operating-system call failed; the message is the system's own text for the error.
class EOSError : public EQuillbarError {
 public:
  explicit EOSError(int errorCode);
  EOSError(int errorCode, const std::string& context);
  int ErrorCode() const { return errorCode_; }

 private:
  int errorCode_;
};

// The system's text for an error number.
std::string SysErrorMessage(int errorCode);
