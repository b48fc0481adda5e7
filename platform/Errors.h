// The error types that program code raises; each carries the message the user sees.
#pragma once
#include <stdexcept>
#include <string>

class EQuillbarError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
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
