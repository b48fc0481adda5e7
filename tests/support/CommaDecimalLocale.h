// A comma-decimal C locale for the test process: de_DE.UTF-8, compiled with localedef
// into a scratch folder, since a test machine may have no locale but C installed.
#pragma once
#include <string>

// Sets LC_ALL to the generated locale for the object's lifetime, then back to "C".
class TCommaDecimalLocale {
 public:
  TCommaDecimalLocale();
  ~TCommaDecimalLocale();
  TCommaDecimalLocale(const TCommaDecimalLocale&) = delete;
  TCommaDecimalLocale& operator=(const TCommaDecimalLocale&) = delete;

  // False when the locale could not be generated or set; Error() says why.
  bool InForce() const { return error_.empty(); }
  const std::string& Error() const { return error_; }

 private:
  std::string error_;
};
