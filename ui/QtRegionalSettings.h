// The user's regional settings as Qt's locale gives them, for the reports the window
// shows and writes.
#pragma once
#include <QLocale>

#include "results/RegionalSettings.h"

class TQtRegionalSettings : public TRegionalSettings {
 public:
  // The default locale, which is the system's unless a test has set another.
  explicit TQtRegionalSettings(QLocale locale = QLocale()) : locale_(std::move(locale)) {}

  std::string DecimalSeparator() const override;
  std::string TimeSeparator() const override;
  std::string ShortMonthName(int month) const override;
  int CompareText(const std::string& a, const std::string& b) const override;

 private:
  QLocale locale_;
};
