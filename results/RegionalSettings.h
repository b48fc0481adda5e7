// The user's regional settings as the reports need them: decimal separator, time
// separator, short month names and the case-insensitive comparison of names. The
// console takes them from the C library's locale; the window supplies its own.
#pragma once
#include <string>

#include "platform/Clock.h"

class TRegionalSettings {
 public:
  virtual ~TRegionalSettings() = default;
  virtual std::string DecimalSeparator() const = 0;
  // Stands for each ':' of a date-time format.
  virtual std::string TimeSeparator() const = 0;
  // month 1 to 12
  virtual std::string ShortMonthName(int month) const = 0;
  // Locale-aware and ignoring letter case: < 0, 0 or > 0.
  virtual int CompareText(const std::string& a, const std::string& b) const = 0;
};

// The settings of the C library's locale as the environment selects it (LC_ALL,
// LC_NUMERIC, LC_TIME, LC_COLLATE, LANG); the "C" locale when that is not available.
const TRegionalSettings& UserRegionalSettings();

// ---- Formatting with the settings ----

// Fixed-point like "%*.*f", with the settings' decimal separator.
std::string FormatFixed(const TRegionalSettings& settings, double value, int decimals, int width = 0);

// A date-time format with the tokens d (day), dd, mmm (short month name), yyyy, hh
// (24-hour), nn (minutes), ss and ':' (the time separator); letters are matched in either
// case, everything else is copied.
std::string FormatDateTime(const TRegionalSettings& settings, const std::string& format,
                           const TLocalTime& time);
